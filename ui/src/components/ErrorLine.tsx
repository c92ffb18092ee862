function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return "That didn't work.";
}

export function ErrorLine({ error }: { error?: unknown }) {
  if (error === null || error === undefined) return null;
  return (
    <p
      role="alert"
      className="arrive m-0 cursor-text rounded-xl bg-danger-soft p-3 text-[13px] text-danger select-text"
    >
      {errorText(error)}
    </p>
  );
}
