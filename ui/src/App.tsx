import { AddressesWindow } from "./status/AddressesWindow";
import { MainWindow } from "./MainWindow";
import { windowLabel } from "./shell";
import { useView } from "./view";

export function App() {
  const view = useView();
  if (view === undefined) return null;
  if (windowLabel() === "addresses") return <AddressesWindow view={view} />;
  return <MainWindow view={view} />;
}
