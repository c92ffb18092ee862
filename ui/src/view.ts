import { type QueryClient, useQuery, useQueryClient } from "@tanstack/react-query";
import { commands } from "./commands";
import type { View } from "./types";

export const viewKey = ["view"] as const;

// How often the view is asked for; an answer younger than this is not asked for again.
const viewInterval = 1000;

/** Makes the view asked for at the page's start the query's first answer. */
export function takeFirstView(client: QueryClient, first: Promise<View>): void {
  void client.prefetchQuery({ queryKey: viewKey, queryFn: () => first });
}

/** The once-a-second poll of `view`; only its data is read, so polls alone cause no render. */
export function useView() {
  const { data } = useQuery({
    queryKey: viewKey,
    queryFn: () => commands.view(),
    refetchInterval: viewInterval,
    staleTime: viewInterval,
  });
  return data;
}

/** Asks for the view again at once; the promise settles with the fresh answer. */
export function useRefreshView(): () => Promise<void> {
  const client = useQueryClient();
  return () => client.invalidateQueries({ queryKey: viewKey });
}
