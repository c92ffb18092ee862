import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { Tried, View } from "../../src/types";
import { deferred, fingerprint, installShell, pairedView, renderApp, setupView, zub, type Backend } from "./harness";

const button = (name: string) => screen.getByRole("button", { name });
const addField = () => screen.getByRole("textbox", { name: "Another address" });
const rows = () => within(screen.getByRole("list")).queryAllByRole("listitem");
const rowTexts = () => rows().map((row) => row.textContent);

async function start(backend: Backend, label = "main") {
  const shell = installShell(backend, label);
  const user = userEvent.setup();
  renderApp();
  await screen.findByRole("heading");
  return { ...shell, user };
}

const tried: Tried[] = [
  { address: "http://127.0.0.1:3790", why: "silent" },
  { address: "https://zub.lan", why: "not-zub" },
  { address: "https://zub.tail4e2f.ts.net", why: "another-zub" },
  { address: "https://zub.example.com", why: "plain" },
];

const kindTexts = [
  "http://127.0.0.1:3790This computer",
  "https://zub.lanLocal network",
  "https://zub.tail4e2f.ts.netPrivate network",
  "https://zub.example.comInternet",
];

describe("the address list", () => {
  it.each([
    [
      "main window, unreachable: reasons where tried, kinds elsewhere",
      "main",
      pairedView({ kind: "unreachable", tried: tried.slice(0, 2) }),
      [
        "http://127.0.0.1:3790No answer",
        "https://zub.lanAnswered, but didn't prove it is Zub",
        kindTexts[2],
        kindTexts[3],
      ],
    ],
    [
      "main window, unreachable, every reason",
      "main",
      pairedView({ kind: "unreachable", tried: tried.slice(2) }),
      [
        kindTexts[0],
        kindTexts[1],
        "https://zub.tail4e2f.ts.netA different Zub answered",
        "https://zub.example.comNot used: plain http is only for 127.0.0.1",
      ],
    ],
    [
      "addresses window, unreachable: reasons",
      "addresses",
      pairedView({ kind: "unreachable", tried: tried.slice(1, 2) }),
      [
        kindTexts[0] + "Remove",
        "https://zub.lanAnswered, but didn't prove it is ZubRemove",
        kindTexts[2] + "Remove",
        kindTexts[3] + "Remove",
      ],
    ],
    [
      "addresses window, connected: the pill, kinds only",
      "addresses",
      pairedView({ kind: "connected", address: "https://zub.lan" }),
      [kindTexts[0] + "Remove", kindTexts[1] + "In useRemove", kindTexts[2] + "Remove", kindTexts[3] + "Remove"],
    ],
    [
      "addresses window, looking: kinds, no pill",
      "addresses",
      pairedView({ kind: "looking" }),
      kindTexts.map((text) => text + "Remove"),
    ],
  ] as [string, string, View, string[]][])("%s", async (_, label, view, texts) => {
    await start({ view, handlers: {} }, label);
    expect(rowTexts()).toEqual(texts);
  });

  it("matches tried entries and the address in use by exact text, the first entry winning", async () => {
    const view = pairedView({
      kind: "unreachable",
      tried: [
        { address: "https://ZUB.lan", why: "silent" },
        { address: "https://zub.lan", why: "plain" },
        { address: "https://zub.lan", why: "silent" },
      ],
    });
    await start({ view, handlers: {} });
    expect(rowTexts()[1]).toBe("https://zub.lanNot used: plain http is only for 127.0.0.1");
  });

  it("draws an empty list on the unreachable screen when zub is null", async () => {
    await start({ view: { ...setupView(), phase: { kind: "unreachable", tried } }, handlers: {} });
    expect(screen.getByRole("list")).toBeEmptyDOMElement();
  });

  it("removes the row's address as listed; every Remove is disabled meanwhile; the view is asked for again", async () => {
    const call = deferred();
    const backend: Backend = {
      view: pairedView({ kind: "looking" }),
      handlers: { remove_address: () => call.promise },
    };
    const { user, calls } = await start(backend, "addresses");
    const remove = screen.getAllByRole("button", { name: /^Remove / });
    expect(remove.map((b) => b.getAttribute("aria-label"))).toEqual(zub.addresses.map((a) => `Remove ${a.address}`));
    expect(remove[1]).toHaveAttribute("type", "button");
    await user.click(button("Remove https://zub.lan"));
    expect(calls("remove_address")).toEqual([{ address: "https://zub.lan" }]);
    for (const each of remove) expect(each).toBeDisabled();
    expect(remove[1]!.querySelector('[aria-hidden="true"]')).toBeNull();
    backend.view = {
      ...pairedView({ kind: "looking" }),
      zub: { fingerprint, addresses: zub.addresses.filter((a) => a.address !== "https://zub.lan") },
    };
    const viewsBefore = calls("view").length;
    call.resolve(null);
    await waitFor(() => expect(rows()).toHaveLength(3));
    expect(calls("view").length).toBeGreaterThan(viewsBefore);
  });

  it("shows a refused removal under the list, keeps the row and asks for the view again", async () => {
    const message = "Zub needs at least one address. To start over, forget this Zub.";
    const view: View = {
      ...pairedView({ kind: "connected", address: "https://zub.lan" }),
      zub: { fingerprint, addresses: [{ address: "https://zub.lan", kind: "local-network" }] },
    };
    const { user, calls } = await start(
      { view, handlers: { remove_address: () => Promise.reject(message) } },
      "addresses",
    );
    const viewsBefore = calls("view").length;
    await user.click(button("Remove https://zub.lan"));
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(rows()).toHaveLength(1);
    expect(calls("view").length).toBeGreaterThan(viewsBefore);
    expect(button("Remove https://zub.lan")).toBeEnabled();
  });
});

describe("the add form", () => {
  it("keeps Add disabled for only spaces; sends the text unchanged; empties the field on success, also of text typed meanwhile", async () => {
    const call = deferred();
    const { user, calls } = await start(
      { view: pairedView({ kind: "looking" }), handlers: { add_address: () => call.promise } },
      "addresses",
    );
    expect(addField()).toHaveAttribute("placeholder", "Another address");
    expect(addField()).not.toHaveFocus();
    await user.type(addField(), "  {Enter}");
    expect(button("Add")).toBeDisabled();
    expect(calls("add_address")).toEqual([]);
    await user.type(addField(), "box.lan {Enter}");
    expect(calls("add_address")).toEqual([{ address: "  box.lan " }]);
    expect(button("Add")).toBeDisabled();
    expect(addField()).toBeEnabled();
    await user.type(addField(), "more");
    call.resolve(null);
    await waitFor(() => expect(addField()).toHaveValue(""));
    await waitFor(() => expect(button("Add")).toBeDisabled());
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("stays busy after the answer until the fresh view is there", async () => {
    const fresh = deferred<View>();
    const before = pairedView({ kind: "looking" });
    const after = pairedView({ kind: "looking" });
    after.zub!.addresses.push({ address: "https://box.lan", kind: "local-network" });
    let views = 0;
    const { user } = await start(
      {
        view: before,
        handlers: { view: () => (++views === 1 ? structuredClone(before) : fresh.promise), add_address: () => null },
      },
      "addresses",
    );
    await user.type(addField(), "box.lan");
    await user.click(button("Add"));
    await waitFor(() => expect(addField()).toHaveValue(""));
    expect(views).toBeGreaterThan(1);
    expect(button("Add")).toBeDisabled();
    expect(button("Add").querySelector('[aria-hidden="true"]')).not.toBeNull();
    fresh.resolve(after);
    expect(await screen.findByText("https://box.lan")).toBeVisible();
    expect(button("Add").querySelector('[aria-hidden="true"]')).toBeNull();
  });
});

describe("the forget panel", () => {
  it("opens a box; while forgetting Keep it is disabled and Forget Zub busy; success leaves the no-pairing screen", async () => {
    const call = deferred();
    const backend: Backend = { view: pairedView({ kind: "looking" }), handlers: { forget_zub: () => call.promise } };
    const { user, calls } = await start(backend, "addresses");
    await user.click(button("Forget this Zub"));
    expect(
      screen.getByText(
        "This signs the app out and drops Zub's addresses. To come back you need the address and a new pairing code.",
      ),
    ).toBeVisible();
    expect(screen.queryByRole("button", { name: "Forget this Zub" })).toBeNull();
    await user.click(button("Forget Zub"));
    expect(calls("forget_zub")).toEqual([{}]);
    expect(button("Keep it")).toBeDisabled();
    expect(button("Forget Zub")).toBeDisabled();
    expect(button("Forget Zub").querySelector('[aria-hidden="true"]')).not.toBeNull();
    backend.view = setupView();
    call.resolve(null);
    expect(await screen.findByText("This app has no Zub yet. Set one up in the main window.")).toBeVisible();
    expect(screen.queryByRole("list")).toBeNull();
  });

  it("after a failure keeps the box open with the message, asks for the view, and shows it again after Keep it and reopening", async () => {
    const { user, calls } = await start({
      view: pairedView({ kind: "unreachable", tried: [] }),
      handlers: { forget_zub: () => Promise.reject("The pairing file could not be written.") },
    });
    await user.click(button("Forget this Zub"));
    const viewsBefore = calls("view").length;
    await user.click(button("Forget Zub"));
    expect(await screen.findByRole("alert")).toHaveTextContent("The pairing file could not be written.");
    expect(calls("view").length).toBeGreaterThan(viewsBefore);
    await user.click(button("Keep it"));
    expect(screen.queryByRole("alert")).toBeNull();
    await user.click(button("Forget this Zub"));
    expect(screen.getByRole("alert")).toHaveTextContent("The pairing file could not be written.");
  });
});

describe("the unreachable screen", () => {
  it("shows its texts in order, and Look again now is busy only while the call runs; a failure shows nothing", async () => {
    const call = deferred();
    const { user, calls } = await start({
      view: pairedView({ kind: "unreachable", tried }),
      handlers: { look_again: () => call.promise },
    });
    expect(screen.getByRole("heading")).toHaveTextContent("Can't reach Zub");
    expect(
      screen.getByText(
        "None of Zub's addresses answered as your Zub. This app keeps looking and opens Zub when one does.",
      ),
    ).toBeVisible();
    expect(screen.queryAllByRole("button", { name: /^Remove/ })).toEqual([]);
    await user.click(button("Look again now"));
    expect(calls("look_again")).toEqual([{}]);
    expect(button("Look again now")).toBeDisabled();
    expect(button("Look again now").querySelector('[aria-hidden="true"]')).not.toBeNull();
    call.reject("ignored");
    await waitFor(() => expect(button("Look again now")).toBeEnabled());
    expect(button("Look again now").querySelector('[aria-hidden="true"]')).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("the addresses window", () => {
  it("shows the title, note, list, form, fingerprint and forget button in order, and no mark", async () => {
    await start({ view: pairedView({ kind: "looking" }), handlers: {} }, "addresses");
    const main = screen.getByRole("main");
    expect(main.querySelector('[aria-hidden="true"]')).toBeNull();
    expect(main.textContent).toBe(
      "Zub's addresses" +
        "This app tries them from the top and uses the first one that proves it is your Zub. When that one stops answering, it moves to the next. Zub adds the addresses it knows once you are signed in." +
        kindTexts.map((text) => text + "Remove").join("") +
        "Add" +
        "Zub's fingerprint" +
        fingerprint +
        "Forget this Zub",
    );
  });

  it("without a pairing shows only the title and the note", async () => {
    await start({ view: setupView(), handlers: {} }, "addresses");
    expect(screen.getByRole("main").textContent).toBe(
      "Zub's addressesThis app has no Zub yet. Set one up in the main window.",
    );
  });
});
