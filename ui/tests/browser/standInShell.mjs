// Runs in the page before its script: the shell's page side, answering from a
// scripted state. `replies` maps a command to {resolve}, {reject} or {pending}
// (never settles), and may give the view that `view` answers afterwards.
export function standInShell({ label, view, replies }) {
  const state = { view };
  const calls = [];
  Object.defineProperty(window, "__ZUB_CALLS__", { value: calls });
  Object.defineProperty(window, "__ZUB_SHELL__", {
    value: Object.freeze({
      label,
      invoke(cmd, args = {}) {
        calls.push({ cmd, args });
        if (cmd === "view") return Promise.resolve(structuredClone(state.view));
        const reply = replies[cmd] ?? { reject: `Command ${cmd} not allowed by ACL` };
        if (reply.pending) return new Promise(() => {});
        return new Promise((resolve, reject) =>
          setTimeout(() => {
            if (reply.then !== undefined) state.view = reply.then;
            if ("reject" in reply) reject(reply.reject);
            else resolve(reply.resolve ?? null);
          }, 50),
        );
      },
    }),
  });
}
