import type { FormEvent } from "react";
import { Button } from "../components/Button";
import { ErrorLine } from "../components/ErrorLine";
import { Mark } from "../components/Mark";
import { Note } from "../components/Note";
import { Screen } from "../components/Screen";
import { TextField } from "../components/TextField";
import { Title } from "../components/Title";

interface AddressFormProps {
  address: string;
  onChange: (text: string) => void;
  finding: boolean;
  failure: unknown;
  onFind: (address: string) => void;
  onBack: () => void;
}

export function AddressForm({ address, onChange, finding, failure, onFind, onBack }: AddressFormProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onFind(address);
  };
  return (
    <Screen>
      <Mark />
      <Title title="Where is your Zub?" />
      <form className="flex flex-col gap-3" onSubmit={submit}>
        <TextField
          value={address}
          onChange={onChange}
          label="Zub's address"
          placeholder="zub.example.com"
          disabled={finding}
          autoFocus
        />
        <Button type="submit" busy={finding} disabled={address.trim() === ""}>
          Find Zub
        </Button>
      </form>
      <Note>
        Enter the address you open Zub at in a browser. If Zub runs on this computer, enter 127.0.0.1 and its port, such
        as 127.0.0.1:3790.
      </Note>
      <Button variant="quiet" disabled={finding} onClick={onBack}>
        Back
      </Button>
      <ErrorLine error={failure} />
    </Screen>
  );
}
