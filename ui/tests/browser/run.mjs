// Opens the built pages in Debian's headless Chromium with a stand-in shell,
// checks what each screen shows, and takes light and dark screenshots.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveDist } from "./server.mjs";
import { standInShell } from "./standInShell.mjs";

// run.mjs [PAGES [SHOTS]]: the built pages (ui/dist when not given) and where the screenshots go.
const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(process.argv[2] ?? join(here, "../../dist"));
const shots = resolve(process.argv[3] ?? join(here, "shots"));

let passed = 0;
let failed = 0;
function check(name, ok, detail = "") {
  if (ok) passed += 1;
  else failed += 1;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok || detail === "" ? "" : `: ${detail}`}`);
}
const same = (name, actual, expected) =>
  check(
    name,
    JSON.stringify(actual) === JSON.stringify(expected),
    `got ${JSON.stringify(actual)}, want ${JSON.stringify(expected)}`,
  );

const fingerprint = "7K3Q-M9XD-4TJB-HW2N";
const addresses = [
  { address: "http://127.0.0.1:3790", kind: "this-computer" },
  { address: "https://zub.lan", kind: "local-network" },
  { address: "https://zub.tail4e2f.ts.net", kind: "private-network" },
  { address: "https://zub.example.com", kind: "internet" },
];
const setup = { phase: { kind: "setup" }, zub: null, from_hub: null, hub_failure: null };
const paired = (phase, list = addresses) => ({
  phase,
  zub: { fingerprint, addresses: list },
  from_hub: null,
  hub_failure: null,
});
const silent = "Nothing answered at https://zub.example.com. Check the address, and that Zub is running.";
const longAddress = "https://zub.a-very-long-host-name-that-goes-on-and-on.tail4e2f.ts.net:8443";

async function open(
  name,
  { label = "main", view, replies = {}, size = { width: 1120, height: 780 } },
  scheme = "light",
) {
  const page = await context.newPage();
  const problems = [];
  page.on("console", (message) => message.type() === "error" && problems.push(message.text()));
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("request", (request) => request.url().startsWith(origin) || problems.push(`request to ${request.url()}`));
  await page.setViewportSize(size);
  await page.emulateMedia({ colorScheme: scheme, reducedMotion: "no-preference" });
  await page.addInitScript(standInShell, { label, view, replies });
  await page.goto(`${origin}/index.html`);
  await page.locator("main").waitFor();
  return { page, problems, name: `${name}-${scheme}` };
}

async function finish({ page, problems, name }) {
  await page.mouse.move(0, 0);
  await page.screenshot({ path: join(shots, `${name}.png`), fullPage: true, animations: "disabled" });
  same(`${name}: no errors, no requests elsewhere`, problems, []);
  await page.close();
}

// The visible lines of the screen; a paragraph's blank lines around it do not count.
const text = async (page) => (await page.locator("main").innerText()).split("\n").filter((line) => line.trim() !== "");
const lines = (...parts) => parts.flatMap((part) => part.split("\n"));
const computed = (locator, property) => locator.evaluate((el, p) => getComputedStyle(el)[p], property);

const schemes = {
  light: {
    background: "rgb(242, 242, 247)",
    ink: "rgb(11, 11, 12)",
    fill: "rgb(21, 128, 61)",
    onAccent: "rgb(255, 255, 255)",
    accent: "rgb(21, 128, 61)",
    danger: "rgb(198, 40, 40)",
    inkSecondary: "rgb(100, 100, 107)",
  },
  dark: {
    background: "rgb(0, 0, 0)",
    ink: "rgb(245, 245, 247)",
    fill: "rgb(34, 197, 94)",
    onAccent: "rgb(5, 46, 22)",
    accent: "rgb(74, 222, 128)",
    danger: "rgb(255, 107, 107)",
    inkSecondary: "rgb(161, 161, 170)",
  },
};

const scenarios = [
  [
    "The welcome",
    async (scheme, colours) => {
      const run = await open("welcome", { view: setup }, scheme);
      const { page } = run;
      same(
        `${run.name}: texts`,
        await text(page),
        lines(
          "Z",
          "Welcome to Zub",
          "Sign in with your Zub account. This app then finds your Zub and checks that it is yours.",
          "Sign in with your Zub account",
          "Enter Zub's address instead",
        ),
      );
      same(
        `${run.name}: page colours`,
        [await computed(page.locator("body"), "backgroundColor"), await computed(page.locator("body"), "color")],
        [colours.background, colours.ink],
      );
      const primary = page.getByRole("button", { name: "Sign in with your Zub account" });
      same(
        `${run.name}: primary button`,
        [
          await computed(primary, "backgroundColor"),
          await computed(primary, "color"),
          await computed(primary, "height"),
        ],
        [colours.fill, colours.onAccent, "44px"],
      );
      const mark = page.locator('[aria-hidden="true"]').first();
      same(
        `${run.name}: the mark`,
        [await computed(mark, "backgroundColor"), await computed(mark, "color"), await computed(mark, "width")],
        ["rgb(22, 163, 74)", "rgb(255, 255, 255)", "56px"],
      );
      same(
        `${run.name}: the title cannot be selected`,
        await computed(page.getByRole("heading"), "userSelect"),
        "none",
      );
      same(`${run.name}: the column fades in`, await computed(page.locator("main > div"), "animationName"), "arrive");
      await page.emulateMedia({ reducedMotion: "reduce" });
      same(
        `${run.name}: no fade with reduced motion`,
        await computed(page.locator("main > div"), "animationName"),
        "none",
      );
      await page.emulateMedia({ reducedMotion: "no-preference" });
      await finish(run);
    },
  ],
  [
    "The address form with an error",
    async (scheme, colours) => {
      const run = await open("address-form-error", { view: setup, replies: { find_zub: { reject: silent } } }, scheme);
      const { page } = run;
      await page.getByRole("button", { name: "Enter Zub's address instead" }).click();
      const field = page.getByRole("textbox", { name: "Zub's address" });
      check(`${run.name}: the field has the focus`, await field.evaluate((el) => el === document.activeElement));
      await page.waitForTimeout(300); // the focus band's transition
      const band = await computed(field, "boxShadow");
      check(
        `${run.name}: the focused field has a 2 px band in the accent colour`,
        band.includes(`${colours.accent} 0px 0px 0px 2px`),
        band,
      );
      await field.fill("zub.example.com");
      await page.getByRole("button", { name: "Find Zub" }).click();
      await page.getByRole("alert").waitFor();
      same(
        `${run.name}: texts`,
        await text(page),
        lines(
          "Z",
          "Where is your Zub?",
          "Find Zub",
          "Enter the address you open Zub at in a browser. If Zub runs on this computer, enter 127.0.0.1 and its port, such as 127.0.0.1:3790.",
          "Back",
          silent,
        ),
      );
      same(`${run.name}: the call`, await page.evaluate(() => window.__ZUB_CALLS__.filter((c) => c.cmd !== "view")), [
        { cmd: "find_zub", args: { address: "zub.example.com" } },
      ]);
      same(`${run.name}: the field keeps the text`, await field.inputValue(), "zub.example.com");
      same(`${run.name}: the error can be selected`, await computed(page.getByRole("alert"), "userSelect"), "text");
      await finish(run);
    },
  ],
  [
    "The typed fingerprint confirmation",
    async (scheme, colours) => {
      const found = { address: "https://zub.example.com", fingerprint };
      const run = await open("confirm-fingerprint", { view: setup, replies: { find_zub: { resolve: found } } }, scheme);
      const { page } = run;
      await page.getByRole("button", { name: "Enter Zub's address instead" }).click();
      await page.getByRole("textbox", { name: "Zub's address" }).fill("zub.example.com");
      await page.keyboard.press("Enter");
      await page.getByRole("heading", { name: "Is this your Zub?" }).waitFor();
      same(
        `${run.name}: texts`,
        await text(page),
        lines(
          "Z",
          "Is this your Zub?",
          fingerprint,
          "https://zub.example.com",
          'This is the fingerprint of the Zub that answered. On the computer Zub runs on, run "zub pair". It prints a pairing code and Zub\'s fingerprint. Continue only if the two fingerprints are the same.',
          "They match, continue",
          "Use another address",
        ),
      );
      const print = page.getByText(fingerprint);
      same(
        `${run.name}: the fingerprint's look`,
        [await computed(print, "fontSize"), await computed(print, "fontWeight"), await computed(print, "userSelect")],
        ["22px", "600", "text"],
      );
      await finish(run);
    },
  ],
  [
    "The unreachable screen",
    async (scheme, colours) => {
      const tried = [
        { address: "http://127.0.0.1:3790", why: "silent" },
        { address: "https://zub.lan", why: "not-zub" },
        { address: "https://zub.example.com", why: "another-zub" },
      ];
      const run = await open("unreachable", { view: paired({ kind: "unreachable", tried }) }, scheme);
      const { page } = run;
      same(
        `${run.name}: texts`,
        await text(page),
        lines(
          "Z",
          "Can't reach Zub",
          "None of Zub's addresses answered as your Zub. This app keeps looking and opens Zub when one does.",
          "http://127.0.0.1:3790\nNo answer",
          "https://zub.lan\nAnswered, but didn't prove it is Zub",
          "https://zub.tail4e2f.ts.net\nPrivate network",
          "https://zub.example.com\nA different Zub answered",
          "Look again now",
          "Add",
          "Forget this Zub",
        ),
      );
      same(
        `${run.name}: a reason in the danger colour, a kind in the secondary colour`,
        [
          await computed(page.getByText("No answer", { exact: true }), "color"),
          await computed(page.getByText("Private network", { exact: true }), "color"),
        ],
        [colours.danger, colours.inkSecondary],
      );
      await finish(run);
    },
  ],
  [
    "The busy spinner",
    async (scheme) => {
      const view = paired({ kind: "unreachable", tried: [] });
      const run = await open("busy", { view, replies: { look_again: { pending: true } } }, scheme);
      const { page } = run;
      const lookAgain = page.getByRole("button", { name: "Look again now" });
      await lookAgain.click();
      const spinner = lookAgain.locator('[aria-hidden="true"]');
      await spinner.waitFor();
      same(`${run.name}: the spinner turns`, await computed(spinner, "animationName"), "spin");
      await page.emulateMedia({ reducedMotion: "reduce" });
      same(`${run.name}: under reduced motion it stands still`, await computed(spinner, "animationName"), "none");
      await page.emulateMedia({ reducedMotion: "no-preference" });
      await finish(run);
    },
  ],
  [
    "The forget box, open, after a failed attempt",
    async (scheme, colours) => {
      const view = paired({ kind: "unreachable", tried: [] });
      const run = await open(
        "forget-box",
        { view, replies: { forget_zub: { reject: "The pairing file could not be written." } } },
        scheme,
      );
      const { page } = run;
      await page.getByRole("button", { name: "Forget this Zub" }).click();
      await page.getByRole("button", { name: "Forget Zub" }).click();
      await page.getByRole("alert").waitFor();
      same(`${run.name}: the box shows the warning and the failure`, (await text(page)).slice(-4), [
        "This signs the app out and drops Zub's addresses. To come back you need the address and a new pairing code.",
        "Forget Zub",
        "Keep it",
        "The pairing file could not be written.",
      ]);
      await finish(run);
    },
  ],
  [
    "The addresses window",
    async (scheme, colours) => {
      const list = [...addresses, { address: longAddress, kind: "internet" }];
      const run = await open(
        "addresses",
        {
          label: "addresses",
          view: paired({ kind: "connected", address: "https://zub.lan" }, list),
          size: { width: 480, height: 560 },
        },
        scheme,
      );
      const { page } = run;
      same(
        `${run.name}: texts`,
        await text(page),
        lines(
          "Zub's addresses",
          "This app tries them from the top and uses the first one that proves it is your Zub. When that one stops answering, it moves to the next. Zub adds the addresses it knows once you are signed in.",
          "http://127.0.0.1:3790\nThis computer\nRemove",
          "https://zub.lan\nLocal network\nIn use\nRemove",
          "https://zub.tail4e2f.ts.net\nPrivate network\nRemove",
          "https://zub.example.com\nInternet\nRemove",
          `${longAddress}\nInternet\nRemove`,
          "Add",
          "Zub's fingerprint",
          fingerprint,
          "Forget this Zub",
        ),
      );
      const row = page.getByRole("listitem").last();
      const cut = await row
        .getByText(longAddress)
        .evaluate((el) => [el.scrollWidth > el.clientWidth, getComputedStyle(el).textOverflow]);
      same(`${run.name}: a long address is cut with an ellipsis`, cut, [true, "ellipsis"]);
      const rowBox = await row.boundingBox();
      const removeBox = await row.getByRole("button").boundingBox();
      check(
        `${run.name}: Remove stays inside its row`,
        removeBox.x + removeBox.width <= rowBox.x + rowBox.width,
        JSON.stringify({ rowBox, removeBox }),
      );
      await finish(run);
    },
  ],
];

function checkBuild() {
  // The build: exactly one document, one script and one style sheet.
  const assets = readdirSync(join(dist, "assets")).sort();
  const script = assets.find((name) => /^index-[\w-]{8}\.js$/.test(name));
  const style = assets.find((name) => /^index-[\w-]{8}\.css$/.test(name));
  same("dist holds index.html and assets/ only", readdirSync(dist).sort(), ["assets", "index.html"]);
  check("assets are one script and one style sheet", assets.length === 2 && script && style, assets.join(", "));
  const documentText = readFileSync(join(dist, "index.html"), "utf8");
  same(
    "the document, element by element",
    documentText.replace(/\s+/g, " ").trim(),
    `<!doctype html> <html lang="en"> <head> <meta charset="UTF-8" /> ` +
      `<meta name="viewport" content="width=device-width, initial-scale=1.0" /> ` +
      `<meta name="color-scheme" content="light dark" /> <title>Zub</title> ` +
      `<script type="module" crossorigin src="/assets/${script}"></script> ` +
      `<link rel="stylesheet" crossorigin href="/assets/${style}"> </head> ` +
      `<body> <div id="root"></div> </body> </html>`,
  );
  return { script, style };
}

let context;
let origin;

async function main() {
  const { script, style } = checkBuild();
  const served = await serveDist(dist, ["/index.html", `/assets/${script}`, `/assets/${style}`], `/assets/${script}`);
  origin = served.origin;
  // Chromium's home of its own: it keeps its crash reports and settings under the home, not the profile.
  const home = mkdtempSync(join(tmpdir(), "zub-ui-chromium-"));
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_CACHE_HOME: join(home, "cache"),
  };
  try {
    context = await chromium.launchPersistentContext(join(home, "profile"), {
      executablePath: "/usr/bin/chromium",
      env,
      headless: true,
      args: [
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    });
    mkdirSync(shots, { recursive: true });
    for (const [scheme, colours] of Object.entries(schemes)) {
      for (const [title, scenario] of scenarios) {
        try {
          await scenario(scheme, colours);
        } catch (error) {
          check(`${title}, ${scheme}`, false, error.message);
        } finally {
          for (const page of context.pages()) await page.close();
        }
      }
    }
  } finally {
    await context?.close();
    served.server.close();
    rmSync(home, { recursive: true, force: true });
  }
}

try {
  await main();
} catch (error) {
  check("the browser test ran to its end", false, error.stack ?? String(error));
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
