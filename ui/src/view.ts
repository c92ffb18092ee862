import { useQuery, useQueryClient } from "@tanstack/react-query";
import { commands } from "./commands";
import type { View } from "./types";

export const viewKey = ["view"] as const;

// How often the view is asked for.
const viewInterval = 1000;

// The view asked for as the page started, kept for the poll's first call.
let firstView: Promise<View> | undefined;

/** Makes the view asked for at the page's start the answer of the poll's first call. */
export function takeFirstView(first: Promise<View>): void {
  // Its failure reaches the poll's first call; until then it is not an unhandled rejection.
  first.catch(() => undefined);
  firstView = first;
}

function askView(): Promise<View> {
  const answer = firstView ?? commands.view();
  firstView = undefined;
  return answer;
}

/** The once-a-second poll of `view`; only its data is read, so polls alone cause no render. */
export function useView() {
  const { data } = useQuery({ queryKey: viewKey, queryFn: askView, refetchInterval: viewInterval });
  return data;
}

/** Asks for the view again at once; the promise settles with the fresh answer. */
export function useRefreshView(): () => Promise<void> {
  const client = useQueryClient();
  return () => client.invalidateQueries({ queryKey: viewKey });
}
