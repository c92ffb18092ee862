import { useMutation } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { commands } from "../commands";
import { Button } from "../components/Button";
import { ErrorLine } from "../components/ErrorLine";
import { TextField } from "../components/TextField";
import { useRefreshView } from "../view";

export function AddAddressForm() {
  const [address, setAddress] = useState("");
  const refreshView = useRefreshView();
  const add = useMutation({
    mutationFn: (typed: string) => commands.addAddress(typed),
    onSuccess: () => {
      setAddress("");
      return refreshView();
    },
  });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    add.mutate(address);
  };
  return (
    <>
      <form className="flex gap-2" onSubmit={submit}>
        <div className="min-w-0 flex-1">
          <TextField value={address} onChange={setAddress} label="Another address" placeholder="Another address" />
        </div>
        <Button type="submit" variant="quiet" busy={add.isPending} disabled={address.trim() === ""}>
          Add
        </Button>
      </form>
      <ErrorLine error={add.error} />
    </>
  );
}
