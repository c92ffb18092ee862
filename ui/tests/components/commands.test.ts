import { describe, expect, it } from "vitest";
import list from "../../commands.json";
import { commandList, commands } from "../../src/commands";
import { installShell } from "./harness";

const camel = (name: string) => name.replace(/_([a-z])/g, (_, letter: string) => letter.toUpperCase());

function bindingFor(name: string) {
  return (commands as unknown as Record<string, (...args: unknown[]) => Promise<unknown>>)[camel(name)];
}

describe("commands", () => {
  it("lists the back end's commands as ui/commands.json does", () => {
    expect(commandList).toEqual(list);
  });

  it("has one method per command, in the command list's order", () => {
    expect(Object.keys(commands)).toEqual(list.map((command) => camel(command.name)));
    expect(Object.isFrozen(commands)).toBe(true);
  });

  it.each(list)("$name sends its name and exactly its arguments", async ({ name, args }) => {
    const { invoke } = installShell({ view: {} as never, handlers: { [name]: () => "answer" } });
    const values = args.map((arg) => `  value of ${arg} `);
    await bindingFor(name)!(...values);
    expect(invoke).toHaveBeenCalledTimes(1);
    const [sent, sentArgs, options] = invoke.mock.calls[0]!;
    expect(sent).toBe(name);
    // Without arguments the object is left out; the shell sends {} for it.
    expect(sentArgs).toEqual(
      args.length === 0 ? undefined : Object.fromEntries(args.map((arg, i) => [arg, values[i]])),
    );
    expect(options).toBeUndefined();
  });

  it.each(list)("$name hands invoke options on unchanged", async ({ name, args }) => {
    const { invoke } = installShell({ view: {} as never, handlers: { [name]: () => null } });
    const options = { headers: { x: "1" } };
    await bindingFor(name)!(...args.map(() => "a"), options);
    expect(invoke.mock.calls[0]![2]).toBe(options);
  });

  it("returns the shell's promise: the result, or the rejection value unchanged", async () => {
    const found = { address: "https://zub.example.com", fingerprint: "7K3Q-M9XD-4TJB-HW2N" };
    installShell({
      view: {} as never,
      handlers: {
        find_zub: () => found,
        trust_zub: () => {
          throw "Find Zub first.";
        },
      },
    });
    await expect(commands.findZub("zub.example.com")).resolves.toEqual(found);
    await expect(commands.trustZub()).rejects.toBe("Find Zub first.");
  });
});
