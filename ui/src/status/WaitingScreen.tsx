import { Mark } from "../components/Mark";
import { Screen } from "../components/Screen";
import { Spinner } from "../components/Spinner";

export function WaitingScreen({ title }: { title: string }) {
  return (
    <Screen>
      <Mark />
      <div role="status" className="flex items-center justify-center gap-3">
        <Spinner />
        <p className="m-0 text-[17px] font-semibold">{title}</p>
      </div>
    </Screen>
  );
}
