import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { Found, View } from "../../src/types";
import { deferred, fingerprint, installShell, pairedView, renderApp, setupView, type Backend } from "./harness";

const found: Found = { address: "https://zub.example.com", fingerprint };
const button = (name: string) => screen.getByRole("button", { name });
const field = () => screen.getByRole("textbox", { name: "Zub's address" });

async function start(backend: Backend) {
  const shell = installShell(backend);
  const user = userEvent.setup();
  renderApp();
  await screen.findByRole("heading");
  return { ...shell, user };
}

async function openForm(backend: Backend) {
  const started = await start(backend);
  await started.user.click(button("Enter Zub's address instead"));
  return started;
}

describe("the welcome", () => {
  it("signs in with the hub, busy while the call runs, with the other way disabled", async () => {
    const call = deferred();
    const { user, calls } = await start({ view: setupView(), handlers: { sign_in_with_hub: () => call.promise } });
    expect(screen.getByRole("heading")).toHaveTextContent("Welcome to Zub");
    await user.click(button("Sign in with your Zub account"));
    expect(calls("sign_in_with_hub")).toEqual([{}]);
    expect(button("Sign in with your Zub account")).toBeDisabled();
    expect(button("Enter Zub's address instead")).toBeDisabled();
    call.resolve(null);
    await waitFor(() => expect(button("Enter Zub's address instead")).toBeEnabled());
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["the call's message", null, "The hub could not be opened.", "The hub could not be opened."],
    ["its own text for a non-string failure", null, { reason: 1 }, "That didn't work."],
    [
      "the view's hub_failure over the call's message",
      "Your Zub account lists no Zub.",
      "Other.",
      "Your Zub account lists no Zub.",
    ],
  ])("shows %s", async (_, hubFailure, rejection, text) => {
    const { user } = await start({
      view: setupView({ hub_failure: hubFailure }),
      handlers: {
        sign_in_with_hub: () => {
          throw rejection;
        },
      },
    });
    await user.click(button("Sign in with your Zub account"));
    await waitFor(() => expect(button("Sign in with your Zub account")).toBeEnabled());
    expect(screen.getByRole("alert").textContent).toBe(text);
  });

  it("shows the view's hub_failure before any call", async () => {
    await start({ view: setupView({ hub_failure: "Your Zub account lists no Zub." }), handlers: {} });
    expect(screen.getByRole("alert")).toHaveTextContent("Your Zub account lists no Zub.");
  });
});

describe("the address form", () => {
  it("is focused, and keeps Find Zub disabled while the field is empty or only spaces; Enter then does nothing", async () => {
    const { user, calls } = await openForm({ view: setupView(), handlers: { find_zub: () => found } });
    expect(screen.getByRole("heading")).toHaveTextContent("Where is your Zub?");
    expect(field()).toHaveFocus();
    expect(field()).toHaveAttribute("placeholder", "zub.example.com");
    expect(button("Find Zub")).toBeDisabled();
    await user.type(field(), "   {Enter}");
    expect(button("Find Zub")).toBeDisabled();
    expect(calls("find_zub")).toEqual([]);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("sends the typed text with its spaces; field, Find Zub and Back are disabled meanwhile", async () => {
    const call = deferred<Found>();
    const { user, calls } = await openForm({ view: setupView(), handlers: { find_zub: () => call.promise } });
    await user.type(field(), "  zub.example.com {Enter}");
    expect(calls("find_zub")).toEqual([{ address: "  zub.example.com " }]);
    expect(field()).toBeDisabled();
    expect(button("Find Zub")).toBeDisabled();
    expect(button("Find Zub").querySelector('[aria-hidden="true"]')).not.toBeNull();
    expect(button("Back")).toBeDisabled();
    call.resolve(found);
    expect(await screen.findByRole("heading", { name: "Is this your Zub?" })).toBeVisible();
    expect(screen.getByText(fingerprint)).toBeVisible();
    expect(screen.getByText("https://zub.example.com")).toBeVisible();
  });

  it("keeps the typed text after Back and opening the form again, and does not show hub_failure", async () => {
    const { user } = await openForm({
      view: setupView({ hub_failure: "Your Zub account lists no Zub." }),
      handlers: {},
    });
    expect(screen.queryByRole("alert")).toBeNull();
    await user.type(field(), "box.lan");
    await user.click(button("Back"));
    expect(screen.getByRole("heading")).toHaveTextContent("Welcome to Zub");
    await user.click(button("Enter Zub's address instead"));
    expect(field()).toHaveValue("box.lan");
  });
});

describe("the typed confirmation", () => {
  async function confirm(handlers: Backend["handlers"], view = setupView()) {
    const backend: Backend = { view, handlers: { find_zub: () => found, ...handlers } };
    const started = await openForm(backend);
    await started.user.type(field(), "zub.example.com{Enter}");
    await screen.findByRole("heading", { name: "Is this your Zub?" });
    return { ...started, backend };
  }

  it("asks the user to run zub pair and compare", async () => {
    await confirm({});
    expect(
      screen.getByText(
        'This is the fingerprint of the Zub that answered. On the computer Zub runs on, run "zub pair". It prints a pairing code and Zub\'s fingerprint. Continue only if the two fingerprints are the same.',
      ),
    ).toBeVisible();
  });

  it("trusts with an empty arguments object and stays busy until the fresh view is there", async () => {
    const freshView = deferred<View>();
    let trusted = false;
    const { user, calls, backend } = await confirm({
      trust_zub: () => {
        trusted = true;
        return null;
      },
    });
    let askedAfterTrust = false;
    backend.handlers.view = () => {
      if (!trusted) return backend.view;
      askedAfterTrust = true;
      return freshView.promise;
    };
    await user.click(button("They match, continue"));
    expect(calls("trust_zub")).toEqual([{}]);
    await waitFor(() => expect(askedAfterTrust).toBe(true));
    expect(button("They match, continue")).toBeDisabled();
    expect(button("Use another address")).toBeDisabled();
    freshView.resolve(pairedView({ kind: "looking" }));
    expect(await screen.findByRole("status")).toHaveTextContent("Looking for Zub");
  });

  it("shows a failed trust under the buttons, and Use another address goes back to the form with the text, calling nothing", async () => {
    const { user, invoke } = await confirm({
      trust_zub: () => {
        throw "Find Zub first.";
      },
    });
    await user.click(button("They match, continue"));
    expect(await screen.findByRole("alert")).toHaveTextContent("Find Zub first.");
    expect(button("They match, continue")).toBeEnabled();
    const before = invoke.mock.calls.filter(([cmd]) => cmd !== "view").length;
    await user.click(button("Use another address"));
    expect(screen.getByRole("heading")).toHaveTextContent("Where is your Zub?");
    expect(field()).toHaveValue("zub.example.com");
    expect(invoke.mock.calls.filter(([cmd]) => cmd !== "view").length).toBe(before);
  });
});

describe("the hub's confirmation", () => {
  it("takes the screen when the view carries from_hub, even with the form open", async () => {
    const backend: Backend = { view: setupView(), handlers: {} };
    await openForm(backend);
    backend.view = setupView({ from_hub: found });
    expect(await screen.findByRole("heading", { name: "This is your Zub" }, { timeout: 2000 })).toBeVisible();
    expect(screen.getByText(fingerprint)).toBeVisible();
    expect(
      screen.getByText(
        'Your Zub account sent this app here, and the Zub at this address proved it holds the key your account lists. From now on this app goes only to a Zub with this key. To check it yourself, run "zub pair" on Zub\'s computer and compare the fingerprint.',
      ),
    ).toBeVisible();
    expect(button("Continue")).toBeEnabled();
    expect(button("Start over")).toBeEnabled();
  });

  it("while trusting: Continue busy, Start over disabled; a failure shows under the buttons", async () => {
    const call = deferred();
    const { user, calls } = await start({
      view: setupView({ from_hub: found }),
      handlers: { trust_zub: () => call.promise },
    });
    await user.click(button("Continue"));
    expect(calls("trust_zub")).toEqual([{}]);
    expect(button("Continue")).toBeDisabled();
    expect(button("Start over")).toBeDisabled();
    call.reject("The pairing file could not be written.");
    expect(await screen.findByRole("alert")).toHaveTextContent("The pairing file could not be written.");
    expect(button("Start over")).toBeEnabled();
  });

  it("Start over forgets: busy meanwhile; on success the welcome shows", async () => {
    const call = deferred();
    const backend: Backend = { view: setupView({ from_hub: found }), handlers: { forget_zub: () => call.promise } };
    const { user, calls } = await start(backend);
    await user.click(button("Start over"));
    expect(calls("forget_zub")).toEqual([{}]);
    expect(button("Continue")).toBeDisabled();
    expect(button("Continue").querySelector('[aria-hidden="true"]')).not.toBeNull();
    expect(button("Start over")).toBeDisabled();
    backend.view = setupView();
    call.resolve(null);
    expect(await screen.findByRole("heading", { name: "Welcome to Zub" })).toBeVisible();
  });

  it("Start over that fails shows nothing and leaves the buttons usable", async () => {
    const { user } = await start({
      view: setupView({ from_hub: found }),
      handlers: {
        forget_zub: () => {
          throw "The pairing file could not be written.";
        },
      },
    });
    await user.click(button("Start over"));
    await waitFor(() => expect(button("Start over")).toBeEnabled());
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByRole("heading")).toHaveTextContent("This is your Zub");
  });
});
