import { Note } from "../components/Note";
import { Screen } from "../components/Screen";
import { Selectable } from "../components/Selectable";
import { Title } from "../components/Title";
import type { View } from "../types";
import { AddAddressForm } from "./AddAddressForm";
import { AddressList } from "./AddressList";
import { ForgetPanel } from "./ForgetPanel";

export function AddressesWindow({ view }: { view: View }) {
  const { phase, zub } = view;
  if (zub === null) {
    return (
      <Screen>
        <Title title="Zub's addresses" />
        <Note>This app has no Zub yet. Set one up in the main window.</Note>
      </Screen>
    );
  }
  return (
    <Screen>
      <Title title="Zub's addresses" />
      <Note>
        This app tries them from the top and uses the first one that proves it is your Zub. When that one stops
        answering, it moves to the next. Zub adds the addresses it knows once you are signed in.
      </Note>
      <AddressList
        addresses={zub.addresses}
        tried={phase.kind === "unreachable" ? phase.tried : []}
        inUse={phase.kind === "connected" ? phase.address : null}
        removable
      />
      <AddAddressForm />
      <div className="flex flex-col items-center gap-1 pt-2">
        <p className="m-0 text-[12px] font-medium text-ink-secondary">Zub's fingerprint</p>
        <Selectable className="font-mono text-[13px] tabular-nums">{zub.fingerprint}</Selectable>
      </div>
      <ForgetPanel />
    </Screen>
  );
}
