import type { ReactNode } from "react";
import { buttonVariants, type ButtonVariant } from "./buttonVariants";
import { Spinner } from "./Spinner";

interface ButtonProps {
  type?: "button" | "submit";
  variant?: ButtonVariant;
  busy?: boolean;
  disabled?: boolean;
  onClick?: () => void;
  children: ReactNode;
}

export function Button({
  type = "button",
  variant = "primary",
  busy = false,
  disabled = false,
  onClick,
  children,
}: ButtonProps) {
  return (
    <button
      type={type}
      disabled={disabled || busy}
      onClick={onClick}
      className={`flex h-11 items-center justify-center gap-2 rounded-xl px-4 text-[15px] font-semibold transition enabled:active:scale-[0.98] disabled:opacity-50 ${buttonVariants[variant]}`}
    >
      {busy && <Spinner />}
      {children}
    </button>
  );
}
