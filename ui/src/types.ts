// The JSON the back end answers with, as the pages read it.

export type Kind = "this-computer" | "local-network" | "private-network" | "internet";

export type Why = "silent" | "not-zub" | "another-zub" | "plain";

export interface AddressView {
  address: string;
  kind: Kind;
}

export interface Tried {
  address: string;
  why: Why;
}

export interface Found {
  address: string;
  fingerprint: string;
}

export interface ZubView {
  fingerprint: string;
  addresses: AddressView[];
}

export type Phase =
  | { kind: "setup" }
  | { kind: "looking" }
  | { kind: "connected"; address: string }
  | { kind: "unreachable"; tried: Tried[] };

export interface View {
  phase: Phase;
  zub: ZubView | null;
  from_hub: Found | null;
  hub_failure: string | null;
}
