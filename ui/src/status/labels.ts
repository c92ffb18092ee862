import type { Kind, Why } from "../types";

export const kindLabels: Record<Kind, string> = {
  "this-computer": "This computer",
  "local-network": "Local network",
  "private-network": "Private network",
  internet: "Internet",
};

export const whyLabels: Record<Why, string> = {
  silent: "No answer",
  "not-zub": "Answered, but didn't prove it is Zub",
  "another-zub": "A different Zub answered",
  plain: "Not used: plain http is only for 127.0.0.1",
};
