// Fixture servers on 127.0.0.1 for the page's flows: the built page itself, and the launcher
// server's documents.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";

export const DIST = fileURLToPath(new URL("../../dist", import.meta.url));

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".json": "application/json",
  ".ttf": "font/ttf",
  ".webp": "image/webp",
  ".png": "image/webp", // the background is a WebP picture whatever its name
};

function listen(server) {
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}`, close: () => new Promise((done) => server.close(done)) });
    });
  });
}

/** Serves dist/ with the shell's look-up: the path, then .html, /index.html, then the page. */
export async function startPageServer() {
  const server = createServer(async (request, response) => {
    let path = decodeURIComponent(new URL(request.url, "http://x").pathname).replace(/\/$/, "");
    path = normalize(path || "/index.html");
    for (const candidate of [path, `${path}.html`, `${path}/index.html`, "/index.html"]) {
      try {
        const body = await readFile(join(DIST, candidate));
        const type = candidate === "/images/logo.png" ? "image/png" : TYPES[extname(candidate)] ?? "application/octet-stream";
        response.writeHead(200, { "Content-Type": type });
        response.end(body);
        return;
      } catch {
        // next fall-back
      }
    }
    response.writeHead(404).end();
  });
  return listen(server);
}

/**
 * The launcher server: `routes` maps a path under /www to {status, body, until}, where `until`
 * is a promise the reply waits for; a route may be changed while the server runs. Every request
 * is recorded.
 */
export async function startLauncherServer(routes) {
  const requests = [];
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, "http://x").pathname;
    requests.push(`${request.method} ${path}`);
    const route = routes[path];
    if (!route) return response.writeHead(404).end("not found");
    await route.until;
    const body = typeof route.body === "string" ? route.body : JSON.stringify(route.body);
    response.writeHead(route.status ?? 200, { "Content-Type": "application/json" });
    response.end(body);
  });
  return { ...(await listen(server)), requests, routes };
}
