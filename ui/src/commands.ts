import { invoke } from "./shell";
import type { Found, View } from "./types";

// The back end's commands in its own order, with their argument names.
// ui/commands.json holds the same list for checks outside the page build.
export const commandList = [
  { name: "view", args: [] },
  { name: "find_zub", args: ["address"] },
  { name: "trust_zub", args: [] },
  { name: "sign_in_with_hub", args: [] },
  { name: "add_address", args: ["address"] },
  { name: "remove_address", args: ["address"] },
  { name: "look_again", args: [] },
  { name: "forget_zub", args: [] },
] as const;

export const commands = Object.freeze({
  view: (options?: unknown) => invoke("view", undefined, options) as Promise<View>,
  findZub: (address: string, options?: unknown) => invoke("find_zub", { address }, options) as Promise<Found>,
  trustZub: (options?: unknown) => invoke("trust_zub", undefined, options) as Promise<null>,
  signInWithHub: (options?: unknown) => invoke("sign_in_with_hub", undefined, options) as Promise<null>,
  addAddress: (address: string, options?: unknown) => invoke("add_address", { address }, options) as Promise<null>,
  removeAddress: (address: string, options?: unknown) =>
    invoke("remove_address", { address }, options) as Promise<null>,
  lookAgain: (options?: unknown) => invoke("look_again", undefined, options) as Promise<null>,
  forgetZub: (options?: unknown) => invoke("forget_zub", undefined, options) as Promise<null>,
});
