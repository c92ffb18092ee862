export function Mark() {
  return (
    <div
      aria-hidden="true"
      className="flex size-14 items-center justify-center self-center rounded-2xl bg-mark text-[26px] font-semibold text-white"
    >
      Z
    </div>
  );
}
