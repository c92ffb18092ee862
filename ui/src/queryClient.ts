import { QueryClient } from "@tanstack/react-query";

// No retries: a failed poll waits for the next tick. Every other option keeps
// the library's default (polling pauses while hidden or offline).
export function createQueryClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { retry: false } } });
}
