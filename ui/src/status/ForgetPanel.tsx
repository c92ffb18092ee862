import { useMutation } from "@tanstack/react-query";
import { useState } from "react";
import { commands } from "../commands";
import { Button } from "../components/Button";
import { ErrorLine } from "../components/ErrorLine";
import { useRefreshView } from "../view";

export function ForgetPanel() {
  const [open, setOpen] = useState(false);
  const refreshView = useRefreshView();
  // The call belongs to the panel, so its message outlives closing the box.
  const forget = useMutation({
    mutationFn: () => commands.forgetZub(),
    onSettled: () => refreshView(),
  });
  if (!open) {
    return (
      <Button variant="quiet" onClick={() => setOpen(true)}>
        Forget this Zub
      </Button>
    );
  }
  return (
    <div className="arrive flex flex-col gap-2 rounded-2xl bg-danger-soft p-4">
      <p className="m-0 text-[13px] text-danger">
        This signs the app out and drops Zub's addresses. To come back you need the address and a new pairing code.
      </p>
      <div className="flex gap-2">
        <Button variant="danger" busy={forget.isPending} onClick={() => forget.mutate()}>
          Forget Zub
        </Button>
        <Button variant="quiet" disabled={forget.isPending} onClick={() => setOpen(false)}>
          Keep it
        </Button>
      </div>
      <ErrorLine error={forget.error} />
    </div>
  );
}
