import type { ReactNode } from "react";

export function Screen({ children }: { children: ReactNode }) {
  return (
    <main className="flex min-h-full items-center justify-center p-6">
      <div className="arrive flex w-full max-w-[400px] flex-col gap-4">{children}</div>
    </main>
  );
}
