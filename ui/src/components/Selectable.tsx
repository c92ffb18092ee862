import type { ReactNode } from "react";

// The page is unselectable; this opts a piece of text back in. A paragraph, not a span: WebKitGTK
// leaves a span that is a flex item out of what screen readers get.
export function Selectable({ className, children }: { className?: string; children: ReactNode }) {
  const look = className === undefined ? "" : ` ${className}`;
  return <p className={`m-0 cursor-text select-text${look}`}>{children}</p>;
}
