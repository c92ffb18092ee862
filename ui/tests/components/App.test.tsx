import { act, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { View } from "../../src/types";
import { deferred, installShell, pairedView, renderApp, setupView } from "./harness";

const phases: [string, View][] = [
  ["setup", setupView()],
  ["looking", pairedView({ kind: "looking" })],
  ["connected", pairedView({ kind: "connected", address: "https://zub.lan" })],
  ["unreachable", pairedView({ kind: "unreachable", tried: [] })],
];

describe("App", () => {
  it("renders nothing before the first answer of view", async () => {
    const answer = deferred<View>();
    installShell({ view: setupView(), handlers: { view: () => answer.promise } });
    const { container } = renderApp();
    expect(container).toBeEmptyDOMElement();
    answer.resolve(setupView());
    expect(await screen.findByRole("heading", { name: "Welcome to Zub" })).toBeVisible();
  });

  it.each([
    ["setup", "heading", "Welcome to Zub", setupView()],
    ["looking", "status", "Looking for Zub", pairedView({ kind: "looking" })],
    ["connected", "status", "Opening Zub", pairedView({ kind: "connected", address: "https://zub.lan" })],
    ["unreachable", "heading", "Can't reach Zub", pairedView({ kind: "unreachable", tried: [] })],
  ] as const)("in the main window, phase %s shows the %s %s", async (_, role, text, view) => {
    installShell({ view, handlers: {} });
    renderApp();
    expect(await screen.findByRole(role)).toHaveTextContent(text);
  });

  it.each(phases)("in the addresses window, phase %s shows the addresses", async (_, view) => {
    installShell({ view, handlers: {} }, "addresses");
    renderApp();
    expect(await screen.findByRole("heading", { name: "Zub's addresses" })).toBeVisible();
  });

  it("polls view once a second; a failed poll keeps the screen and is not retried before the next tick", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let fail = false;
    const backend = { view: pairedView({ kind: "looking" }), handlers: {} as Record<string, () => unknown> };
    backend.handlers.view = () => {
      if (fail) throw "down";
      return structuredClone(backend.view);
    };
    const { calls } = installShell(backend);
    const { client } = renderApp();
    expect(await screen.findByText("Looking for Zub")).toBeVisible();
    const first = calls("view").length;

    fail = true;
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(calls("view").length).toBe(first + 1);
    // Settled as failed at once: no retry is waiting.
    expect(client.getQueryState(["view"])).toMatchObject({ status: "error", fetchStatus: "idle" });
    await act(() => vi.advanceTimersByTimeAsync(900));
    expect(calls("view").length).toBe(first + 1);
    expect(screen.getByText("Looking for Zub")).toBeVisible();
    expect(screen.queryByRole("alert")).toBeNull();

    fail = false;
    backend.view = pairedView({ kind: "unreachable", tried: [] });
    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(calls("view").length).toBe(first + 2);
    expect(await screen.findByRole("heading", { name: "Can't reach Zub" })).toBeVisible();
  });

  const setVisibility = (state: DocumentVisibilityState) => {
    Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
    document.dispatchEvent(new Event("visibilitychange", { bubbles: true }));
  };

  it("makes no calls while the document is hidden and asks at once when it is visible again", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { calls } = installShell({ view: setupView(), handlers: {} });
    renderApp();
    await screen.findByRole("heading", { name: "Welcome to Zub" });
    try {
      setVisibility("hidden");
      const before = calls("view").length;
      await act(() => vi.advanceTimersByTimeAsync(3000));
      expect(calls("view").length).toBe(before);

      setVisibility("visible");
      await act(() => vi.advanceTimersByTimeAsync(10));
      expect(calls("view").length).toBe(before + 1);
    } finally {
      Reflect.deleteProperty(document, "visibilityState");
    }
  });

  it("asks at once when the document is visible again, however young the last answer", async () => {
    // The clock is held, so the last answer is not a moment old when the document comes back.
    vi.useFakeTimers({ toFake: ["setInterval", "Date"] });
    const { calls } = installShell({ view: setupView(), handlers: {} });
    renderApp();
    await screen.findByRole("heading", { name: "Welcome to Zub" });
    const before = calls("view").length;
    try {
      await act(async () => {
        setVisibility("hidden");
        setVisibility("visible");
      });
      expect(calls("view").length).toBe(before + 1);
    } finally {
      Reflect.deleteProperty(document, "visibilityState");
    }
  });
});
