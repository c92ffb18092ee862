import { QueryClientProvider } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import { vi } from "vitest";
import { App } from "../../src/App";
import { createQueryClient } from "../../src/queryClient";
import type { View, ZubView } from "../../src/types";

// The one stand-in: the shell's page-side bridge. Everything above it is real.

type Args = Record<string, unknown>;
type Handler = (args: Args) => unknown;

export interface Backend {
  view: View;
  handlers: Record<string, Handler>;
}

export function installShell(backend: Backend, label = "main") {
  const invoke = vi.fn((cmd: string, args?: object, _options?: unknown) => {
    const given = (args ?? {}) as Args;
    if (cmd === "view" && backend.handlers.view === undefined) return Promise.resolve(structuredClone(backend.view));
    const handler = backend.handlers[cmd];
    if (handler === undefined) return Promise.reject(`Command ${cmd} not allowed by ACL`);
    return Promise.resolve().then(() => handler(given));
  });
  Object.defineProperty(window, "__ZUB_SHELL__", {
    value: Object.freeze({ invoke, label }),
    configurable: true,
  });
  return {
    invoke,
    /** The argument objects of every call of one command, as the back end would receive them. */
    calls: (cmd: string) => invoke.mock.calls.filter(([name]) => name === cmd).map(([, args]) => (args ?? {}) as Args),
  };
}

export function renderApp() {
  const client = createQueryClient();
  const rendered = render(
    <QueryClientProvider client={client}>
      <App />
    </QueryClientProvider>,
  );
  return { ...rendered, client };
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export const fingerprint = "7K3Q-M9XD-4TJB-HW2N";

export const zub: ZubView = {
  fingerprint,
  addresses: [
    { address: "http://127.0.0.1:3790", kind: "this-computer" },
    { address: "https://zub.lan", kind: "local-network" },
    { address: "https://zub.tail4e2f.ts.net", kind: "private-network" },
    { address: "https://zub.example.com", kind: "internet" },
  ],
};

export function setupView(over: Partial<View> = {}): View {
  return { phase: { kind: "setup" }, zub: null, from_hub: null, hub_failure: null, ...over };
}

export function pairedView(phase: View["phase"]): View {
  return { phase, zub: structuredClone(zub), from_hub: null, hub_failure: null };
}
