import type { ReactNode } from "react";

export function Note({ children }: { children: ReactNode }) {
  return <p className="m-0 text-center text-[13px] leading-[18px] text-ink-secondary">{children}</p>;
}
