// The page side of the command bridge, placed in the app's own pages by the shell.

export interface ZubShell {
  invoke(cmd: string, args?: object, options?: unknown): Promise<unknown>;
  readonly label: string;
}

declare global {
  interface Window {
    readonly __ZUB_SHELL__: ZubShell;
  }
}

export function invoke(cmd: string, args?: object, options?: unknown): Promise<unknown> {
  return window.__ZUB_SHELL__.invoke(cmd, args, options);
}

/** The label of the window this page runs in, "main" or "addresses". */
export function windowLabel(): string {
  return window.__ZUB_SHELL__.label;
}
