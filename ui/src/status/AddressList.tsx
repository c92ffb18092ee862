import { useMutation } from "@tanstack/react-query";
import { commands } from "../commands";
import { ErrorLine } from "../components/ErrorLine";
import { Selectable } from "../components/Selectable";
import type { AddressView, Tried } from "../types";
import { useRefreshView } from "../view";
import { kindLabels, whyLabels } from "./labels";

interface AddressListProps {
  addresses: AddressView[];
  tried: Tried[];
  inUse?: string | null;
  removable?: boolean;
}

export function AddressList({ addresses, tried, inUse = null, removable = false }: AddressListProps) {
  const refreshView = useRefreshView();
  // One call for all rows; the view is asked for again whether it worked or not.
  const remove = useMutation({
    mutationFn: (address: string) => commands.removeAddress(address),
    onSettled: () => refreshView(),
  });
  return (
    <>
      {/* Without the role, WebKit takes a list without bullets for a mere group. */}
      <ul role="list" className="m-0 list-none divide-y divide-separator rounded-2xl bg-surface p-0">
        {addresses.map(({ address, kind }) => {
          const passedOver = tried.find((entry) => entry.address === address);
          return (
            <li key={address} className="flex items-center gap-3 px-4 py-3">
              <div className="flex min-w-0 flex-1 flex-col gap-0.5">
                <Selectable className="truncate text-[15px]">{address}</Selectable>
                {passedOver === undefined ? (
                  <span className="text-[12px] font-medium text-ink-secondary">{kindLabels[kind]}</span>
                ) : (
                  <span className="text-[12px] font-medium text-danger">{whyLabels[passedOver.why]}</span>
                )}
              </div>
              {inUse === address && (
                <span className="shrink-0 rounded-full bg-accent-soft px-2.5 py-1 text-[12px] font-medium text-accent">
                  In use
                </span>
              )}
              {removable && (
                <button
                  type="button"
                  aria-label={`Remove ${address}`}
                  disabled={remove.isPending}
                  onClick={() => remove.mutate(address)}
                  className="shrink-0 rounded-lg px-2 py-1 text-[13px] text-ink-secondary transition-colors hover:bg-surface-muted hover:text-danger disabled:opacity-50"
                >
                  Remove
                </button>
              )}
            </li>
          );
        })}
      </ul>
      <ErrorLine error={remove.error} />
    </>
  );
}
