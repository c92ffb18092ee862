import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { Button } from "../../src/components/Button";
import { ErrorLine } from "../../src/components/ErrorLine";
import { TextField } from "../../src/components/TextField";

describe("ErrorLine", () => {
  it.each([
    ["a message string, unchanged", "Find Zub first.", "Find Zub first."],
    [
      "an Error, its message",
      new Error("The pairing file could not be written."),
      "The pairing file could not be written.",
    ],
    ["a number", 5, "That didn't work."],
    ["a plain object", { code: 1 }, "That didn't work."],
    ["an empty string, as it is", "", ""],
  ])("shows for %s", (_, error, text) => {
    render(<ErrorLine error={error} />);
    expect(screen.getByRole("alert").textContent).toBe(text);
  });

  it.each([null, undefined])("shows nothing for %s", (error) => {
    const { container } = render(<ErrorLine error={error} />);
    expect(container).toBeEmptyDOMElement();
  });
});

describe("Button", () => {
  const spinnerOf = (button: HTMLElement) => button.querySelector('[aria-hidden="true"]');

  // Its colours are the browser test's: only a real browser computes them.
  it("is a button of type button when nothing is given", () => {
    render(<Button>Go</Button>);
    const button = screen.getByRole("button", { name: "Go" });
    expect(button.getAttribute("type")).toBe("button");
    expect(button).toBeEnabled();
  });

  it("while busy is disabled and shows the spinner before its label", () => {
    render(<Button busy>Find Zub</Button>);
    const button = screen.getByRole("button", { name: "Find Zub" });
    expect(button).toBeDisabled();
    expect(button.firstElementChild).toBe(spinnerOf(button));
    expect(spinnerOf(button)).not.toBeNull();
  });

  it("when disabled but not busy shows no spinner", () => {
    render(<Button disabled>Back</Button>);
    const button = screen.getByRole("button", { name: "Back" });
    expect(button).toBeDisabled();
    expect(spinnerOf(button)).toBeNull();
  });
});

describe("TextField", () => {
  it("is a text input named by its label, without automatic corrections, reporting each keystroke's text", async () => {
    const seen: string[] = [];
    const Field = () => {
      const [value, setValue] = useState("ab");
      return (
        <TextField
          value={value}
          onChange={(text) => {
            seen.push(text);
            setValue(text);
          }}
          label="Another address"
        />
      );
    };
    render(<Field />);
    const field = screen.getByRole("textbox", { name: "Another address" });
    expect(field).toHaveAttribute("type", "text");
    expect(field).toHaveAttribute("autocapitalize", "off");
    expect(field).toHaveAttribute("autocorrect", "off");
    expect(field).toHaveAttribute("spellcheck", "false");
    await userEvent.type(field, "c ");
    expect(seen).toEqual(["abc", "abc "]);
  });
});
