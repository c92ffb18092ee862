// First: it asks for the first view before the rest of the page is set up.
import { firstView, root } from "./start";
import { QueryClientProvider } from "@tanstack/react-query";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { createQueryClient } from "./queryClient";
import { takeFirstView } from "./view";
import "./index.css";

if (root === null || firstView === undefined) throw new Error("index.html has no #root.");
const client = createQueryClient();
takeFirstView(firstView);

createRoot(root).render(
  <StrictMode>
    <QueryClientProvider client={client}>
      <App />
    </QueryClientProvider>
  </StrictMode>,
);
