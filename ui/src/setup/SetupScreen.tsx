import { useMutation } from "@tanstack/react-query";
import { useState } from "react";
import { commands } from "../commands";
import type { View } from "../types";
import { useRefreshView } from "../view";
import { AddressForm } from "./AddressForm";
import { ConfirmFingerprint } from "./ConfirmFingerprint";
import { Welcome } from "./Welcome";

export function SetupScreen({ view }: { view: View }) {
  const [address, setAddress] = useState("");
  const [formOpen, setFormOpen] = useState(false);
  const refreshView = useRefreshView();
  const find = useMutation({ mutationFn: (typed: string) => commands.findZub(typed) });
  const trust = useMutation({ mutationFn: () => commands.trustZub(), onSuccess: () => refreshView() });
  const signIn = useMutation({ mutationFn: () => commands.signInWithHub() });
  const forget = useMutation({ mutationFn: () => commands.forgetZub(), onSuccess: () => refreshView() });

  if (view.from_hub !== null) {
    return (
      <ConfirmFingerprint
        found={view.from_hub}
        fromHub
        busy={trust.isPending || forget.isPending}
        failure={trust.error}
        onTrust={() => trust.mutate()}
        onBack={() => forget.mutate()}
      />
    );
  }
  if (find.data !== undefined) {
    return (
      <ConfirmFingerprint
        found={find.data}
        busy={trust.isPending}
        failure={trust.error}
        onTrust={() => trust.mutate()}
        onBack={() => find.reset()}
      />
    );
  }
  if (formOpen) {
    return (
      <AddressForm
        address={address}
        onChange={setAddress}
        finding={find.isPending}
        failure={find.error}
        onFind={(typed) => find.mutate(typed)}
        onBack={() => setFormOpen(false)}
      />
    );
  }
  return (
    <Welcome
      signingIn={signIn.isPending}
      failure={view.hub_failure ?? signIn.error}
      onSignIn={() => signIn.mutate()}
      onEnterAddress={() => setFormOpen(true)}
    />
  );
}
