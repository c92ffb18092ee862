export const buttonVariants = {
  primary: "bg-accent-fill text-on-accent hover:brightness-110",
  quiet: "bg-surface-muted text-ink hover:brightness-95",
  danger: "bg-danger text-white hover:brightness-110",
} as const;

export type ButtonVariant = keyof typeof buttonVariants;
