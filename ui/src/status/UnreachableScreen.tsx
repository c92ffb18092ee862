import { useMutation } from "@tanstack/react-query";
import { commands } from "../commands";
import { Button } from "../components/Button";
import { Mark } from "../components/Mark";
import { Note } from "../components/Note";
import { Screen } from "../components/Screen";
import { Title } from "../components/Title";
import type { Tried, View } from "../types";
import { AddAddressForm } from "./AddAddressForm";
import { AddressList } from "./AddressList";
import { ForgetPanel } from "./ForgetPanel";

export function UnreachableScreen({ view, tried }: { view: View; tried: Tried[] }) {
  // The back end moves to "looking"; the next poll shows it, so nothing is refreshed here.
  const lookAgain = useMutation({ mutationFn: () => commands.lookAgain() });
  return (
    <Screen>
      <Mark />
      <Title title="Can't reach Zub" />
      <Note>None of Zub's addresses answered as your Zub. This app keeps looking and opens Zub when one does.</Note>
      <AddressList addresses={view.zub?.addresses ?? []} tried={tried} />
      <Button busy={lookAgain.isPending} onClick={() => lookAgain.mutate()}>
        Look again now
      </Button>
      <AddAddressForm />
      <ForgetPanel />
    </Screen>
  );
}
