import { useQuery, useQueryClient } from "@tanstack/react-query";
import { commands } from "./commands";

export const viewKey = ["view"] as const;

/** The once-a-second poll of `view`; only its data is read, so polls alone cause no render. */
export function useView() {
  const { data } = useQuery({
    queryKey: viewKey,
    queryFn: () => commands.view(),
    refetchInterval: 1000,
  });
  return data;
}

/** Asks for the view again at once; the promise settles with the fresh answer. */
export function useRefreshView(): () => Promise<void> {
  const client = useQueryClient();
  return () => client.invalidateQueries({ queryKey: viewKey });
}
