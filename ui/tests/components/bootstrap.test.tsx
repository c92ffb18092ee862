import { screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installShell, setupView } from "./harness";

describe("bootstrap", () => {
  beforeEach(() => {
    vi.resetModules();
    document.body.innerHTML = "";
  });

  it("throws when the document has no #root, rendering nothing", async () => {
    const { invoke } = installShell({ view: setupView(), handlers: {} });
    await expect(import("../../src/main")).rejects.toThrow("index.html has no #root.");
    expect(invoke).not.toHaveBeenCalled();
  });

  it("renders the app into #root with the view it asked for at its start", async () => {
    // No poll comes due however slowly the page renders here.
    vi.useFakeTimers({ toFake: ["setInterval"] });
    document.body.innerHTML = '<div id="root"></div>';
    const { invoke } = installShell({ view: setupView(), handlers: {} });
    await import("../../src/main");
    expect(await screen.findByRole("heading", { name: "Welcome to Zub" })).toBeVisible();
    expect(invoke.mock.calls.filter(([cmd]) => cmd === "view")).toHaveLength(1);
  });
});
