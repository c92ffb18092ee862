import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The build is embedded in the program: one document, one script and one
// style sheet in dist, nothing else.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  publicDir: false,
  build: {
    // The polyfill would only add code: the page has one script and nothing to preload.
    modulePreload: false,
  },
  test: {
    environment: "jsdom",
    include: ["tests/components/**/*.test.{ts,tsx}"],
    setupFiles: ["tests/components/setup.ts"],
  },
});
