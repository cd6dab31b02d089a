// The built page in Debian's Chromium with the fake bridge, the launcher server's documents and
// the product website from fixture servers on 127.0.0.1; every https address the page itself
// loads (faces, skins) is answered by the fixtures too.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startLauncherServer, startPageServer } from "./fixtures.mjs";

const LAUNCHER_URL = process.env.VOVIVEREVU_LAUNCHER_URL || "https://launcher.brinmoor.fr/www";
const API_URL = process.env.VOVIVEREVU_API_URL || "https://brinmoor.fr/api";
const FACE_SERVICES = [
  process.env.VOVIVEREVU_HEADER_FACE_SERVICE_URL || "https://visage.surgeplay.com",
  process.env.VOVIVEREVU_ACCOUNT_FACE_SERVICE_URL || "https://api.mineatar.io",
];
export const SHOTS = fileURLToPath(new URL("../flow-screenshots/", import.meta.url));
const BRIDGE = readFileSync(new URL("./browserBridge.js", import.meta.url), "utf8");

const documents = {
  "/www/BrinmoorLauncherV2/config.json": { body: { servers: [], discordRpc: { clientId: "" } } },
  "/www/BrinmoorLauncherV2/news.json": { body: [] },
};

export const A = { email: "alice@example.org", username: "Alice" };
export const B = { email: "bob", username: "Bob" };
export const C = { email: "carol", username: "Carol" };

let browser;
let pageServer;

export async function startBrowser() {
  mkdirSync(SHOTS, { recursive: true });
  pageServer = await startPageServer();
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run"],
  });
}

export async function stopBrowser() {
  await browser?.close();
  await pageServer?.close();
}

/** Maps an address of the real services onto the fixture servers; undefined for any other. */
function fixtureAddress(url, launcher, website) {
  if (url.startsWith(LAUNCHER_URL + "/")) return launcher.url + "/www" + url.slice(LAUNCHER_URL.length);
  if (url.startsWith(API_URL + "/")) return website.url + "/api" + url.slice(API_URL.length);
  for (const service of FACE_SERVICES) if (url.startsWith(service + "/")) return website.url + url.slice(service.length);
  return undefined;
}

/** Opens the page with `scenario` for the fake bridge; closing checks that the page raised no error. */
export async function openPage(website, scenario = {}) {
  const launcher = await startLauncherServer(documents);
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  const consoleErrors = [];
  page.on("pageerror", (error) => consoleErrors.push(String(error)));
  // Images and the skin texture are fetched by the page itself.
  await context.route(/^https:\/\//, async (route) => {
    const target = fixtureAddress(route.request().url(), launcher, website);
    if (!target) return route.abort();
    const answer = await fetch(target);
    await route.fulfill({ status: answer.status, headers: Object.fromEntries(answer.headers), body: Buffer.from(await answer.arrayBuffer()) });
  });
  await page.exposeFunction("__flowHttp", async ({ method, url, headers, body }) => {
    const target = fixtureAddress(url, launcher, website);
    if (!target) return { error: `url not allowed on the configured scope: ${url}` };
    const answer = await fetch(target, { method, headers, body: body === null ? undefined : Buffer.from(body, "base64") });
    return {
      status: answer.status,
      statusText: answer.statusText,
      url,
      headers: [...answer.headers.entries()],
      body: Buffer.from(await answer.arrayBuffer()).toString("base64"),
    };
  });
  await page.addInitScript(`window.__flowScenario = ${JSON.stringify(scenario)};\n${BRIDGE}`);
  await page.goto(pageServer.url + "/");
  const flow = () => page.evaluate(() => ({ stored: window.__flow.stored, tokens: window.__flow.tokens, log: window.__flow.log }));
  const ready = () => page.getByTestId("loading-overlay").waitFor({ state: "detached" });
  const close = async () => {
    await context.close();
    await launcher.close();
    await website.close();
    assert.deepEqual(consoleErrors, []);
  };
  return { page, flow, ready, close };
}

export const path = (page) => new URL(page.url()).pathname;
export const waitForPath = (page, wanted) => page.waitForFunction((wanted) => location.pathname === wanted, wanted, { timeout: 10_000 });

export async function signIn(page, email, password) {
  await page.getByPlaceholder("Entrez votre nom d'utilisateur.").fill(email);
  await page.getByPlaceholder("Entrez votre mot de passe.").fill(password);
  await page.getByRole("button", { name: "Se connecter" }).click();
}

