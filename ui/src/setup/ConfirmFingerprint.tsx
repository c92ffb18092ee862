import { Button } from "../components/Button";
import { ErrorLine } from "../components/ErrorLine";
import { Mark } from "../components/Mark";
import { Note } from "../components/Note";
import { Screen } from "../components/Screen";
import { Selectable } from "../components/Selectable";
import { Title } from "../components/Title";
import type { Found } from "../types";

interface ConfirmFingerprintProps {
  found: Found;
  fromHub?: boolean;
  busy: boolean;
  failure: unknown;
  onTrust: () => void;
  onBack: () => void;
}

export function ConfirmFingerprint({
  found,
  fromHub = false,
  busy,
  failure,
  onTrust,
  onBack,
}: ConfirmFingerprintProps) {
  return (
    <Screen>
      <Mark />
      <Title title={fromHub ? "This is your Zub" : "Is this your Zub?"} />
      <div className="flex flex-col items-center gap-2 rounded-2xl bg-surface px-4 py-5">
        <Selectable className="font-mono text-[22px] font-semibold tracking-wider tabular-nums">
          {found.fingerprint}
        </Selectable>
        <Selectable className="max-w-full text-center text-[13px] break-all text-ink-secondary">
          {found.address}
        </Selectable>
      </div>
      <Note>
        {fromHub
          ? 'Your Zub account sent this app here, and the Zub at this address proved it holds the key your account lists. From now on this app goes only to a Zub with this key. To check it yourself, run "zub pair" on Zub\'s computer and compare the fingerprint.'
          : 'This is the fingerprint of the Zub that answered. On the computer Zub runs on, run "zub pair". It prints a pairing code and Zub\'s fingerprint. Continue only if the two fingerprints are the same.'}
      </Note>
      <Button busy={busy} onClick={onTrust}>
        {fromHub ? "Continue" : "They match, continue"}
      </Button>
      <Button variant="quiet" disabled={busy} onClick={onBack}>
        {fromHub ? "Start over" : "Use another address"}
      </Button>
      <ErrorLine error={failure} />
    </Screen>
  );
}
