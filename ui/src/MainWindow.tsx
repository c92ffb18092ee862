import { SetupScreen } from "./setup/SetupScreen";
import { UnreachableScreen } from "./status/UnreachableScreen";
import { WaitingScreen } from "./status/WaitingScreen";
import type { View } from "./types";

export function MainWindow({ view }: { view: View }) {
  const phase = view.phase;
  switch (phase.kind) {
    case "setup":
      return <SetupScreen view={view} />;
    case "looking":
      return <WaitingScreen title="Looking for Zub" />;
    case "connected":
      return <WaitingScreen title="Opening Zub" />;
    case "unreachable":
      return <UnreachableScreen view={view} tried={phase.tried} />;
  }
}
