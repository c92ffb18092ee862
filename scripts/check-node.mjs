// Exits 0 when the Node running it meets the pages' "engines" range in ui/package.json; otherwise
// prints why on one line and exits 1. Runs on any Node, so that an old one is named, not crashed
// on. The range is read in the two forms the file uses: "^X.Y.Z" and ">=X.Y.Z", joined by "||".
import { readFileSync } from "node:fs";

const manifest = new URL("../ui/package.json", import.meta.url);
const range = JSON.parse(readFileSync(manifest, "utf8")).engines.node;
const parse = (text) => text.split(".").map(Number);
const compare = (a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
const current = parse(process.versions.node);

function meets(alternative) {
  const match = /^(\^|>=)(\d+\.\d+\.\d+)$/.exec(alternative.trim());
  if (!match) throw new Error(`ui/package.json: engines.node has a form this check does not read: ${alternative}`);
  const floor = parse(match[2]);
  return compare(current, floor) >= 0 && (match[1] === ">=" || current[0] === floor[0]);
}

if (!range.split("||").some(meets)) {
  console.error(`Node ${process.version} at ${process.execPath} is too old for the pages, which need ${range}`);
  process.exit(1);
}
