// What the page starts with, before the libraries and the components are set up: the element
// it renders into, and the first view, asked for at once so that the answer is back by the
// first render. Nothing is asked for when there is nowhere to render.
import { commands } from "./commands";
import type { View } from "./types";

export const root = document.getElementById("root");
export const firstView: Promise<View> | undefined = root === null ? undefined : commands.view();
