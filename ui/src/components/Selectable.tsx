import type { ReactNode } from "react";

// The page is unselectable; this opts a piece of text back in.
export function Selectable({ className, children }: { className?: string; children: ReactNode }) {
  const look = className === undefined ? "" : ` ${className}`;
  return <span className={`cursor-text select-text${look}`}>{children}</span>;
}
