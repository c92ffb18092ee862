interface TextFieldProps {
  value: string;
  onChange: (text: string) => void;
  label: string;
  placeholder?: string;
  disabled?: boolean;
  autoFocus?: boolean;
}

export function TextField({ value, onChange, label, placeholder, disabled, autoFocus }: TextFieldProps) {
  return (
    <input
      type="text"
      value={value}
      onChange={(event) => onChange(event.target.value)}
      aria-label={label}
      placeholder={placeholder}
      disabled={disabled}
      autoFocus={autoFocus}
      autoCapitalize="off"
      autoCorrect="off"
      spellCheck={false}
      className="h-11 w-full rounded-xl border border-separator bg-surface px-3 text-[15px] text-ink outline-none transition-shadow select-text placeholder:text-ink-secondary focus:ring-2 focus:ring-accent disabled:opacity-60"
    />
  );
}
