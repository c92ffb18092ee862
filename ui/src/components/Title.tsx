export function Title({ title }: { title: string }) {
  return <h1 className="m-0 text-center text-[22px] leading-7 font-bold tracking-tight">{title}</h1>;
}
