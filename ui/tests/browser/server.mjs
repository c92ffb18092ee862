// Serves the built pages on 127.0.0.1 as the shell serves the embedded pages: the file
// for its path, else the document, with the document's security policy.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

export function policyFor(script) {
  const hash = createHash("sha256").update(script).digest("base64");
  return (
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; " +
    `connect-src ipc: http://ipc.localhost; script-src 'self' 'sha256-${hash}'`
  );
}

export function serveDist(dist, files, scriptKey) {
  const content = new Map(files.map((key) => [key, readFileSync(join(dist, key))]));
  const policy = policyFor(content.get(scriptKey));
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    const key = content.has(path) ? path : "/index.html";
    const headers = { "Content-Type": types[key.slice(key.lastIndexOf("."))] };
    if (key === "/index.html") headers["Content-Security-Policy"] = policy;
    response.writeHead(200, headers);
    response.end(content.get(key));
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({ server, origin: `http://127.0.0.1:${server.address().port}` }));
  });
}
