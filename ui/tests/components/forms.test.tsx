import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { installShell, pairedView, renderApp, setupView, type Backend } from "./harness";

// The app's two address forms: a failure shows under the form and the typed text stays.
const forms = [
  {
    form: "the address form of the first run",
    label: "main",
    view: setupView(),
    opener: "Enter Zub's address instead",
    field: "Zub's address",
    submit: "Find Zub",
    command: "find_zub",
    typed: "zub.example.com",
    failure: "Nothing answered at https://zub.example.com. Check the address, and that Zub is running.",
  },
  {
    form: "the add form of the addresses window",
    label: "addresses",
    view: pairedView({ kind: "unreachable", tried: [] }),
    opener: null,
    field: "Another address",
    submit: "Add",
    command: "add_address",
    typed: "ftp://box",
    failure: "That doesn't look like an address.",
  },
];

describe("a failed address form", () => {
  it.each(forms)("$form shows the failure under the form and keeps the text", async (form) => {
    const backend: Backend = { view: form.view, handlers: { [form.command]: () => Promise.reject(form.failure) } };
    installShell(backend, form.label);
    const user = userEvent.setup();
    renderApp();
    await screen.findByRole("heading");
    if (form.opener !== null) await user.click(screen.getByRole("button", { name: form.opener }));
    const field = () => screen.getByRole("textbox", { name: form.field });
    await user.type(field(), form.typed);
    await user.click(screen.getByRole("button", { name: form.submit }));
    expect(await screen.findByRole("alert")).toHaveTextContent(form.failure);
    expect(field()).toHaveValue(form.typed);
    expect(field()).toBeEnabled();
  });
});
