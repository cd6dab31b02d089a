// The built page in Debian's Chromium with the fake bridge (browserBridge.js). What the page asks
// of the real services, through the bridge's HTTP client or by loading an https address itself,
// is answered by the fixture servers on 127.0.0.1.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startPageServer } from "./fixtures.mjs";

const LAUNCHER_URL = process.env.VOVIVEREVU_LAUNCHER_URL || "https://launcher.brinmoor.fr/www";
const API_URL = process.env.VOVIVEREVU_API_URL || "https://brinmoor.fr/api";
const FACE_SERVICES = [
  process.env.VOVIVEREVU_HEADER_FACE_SERVICE_URL || "https://visage.surgeplay.com",
  process.env.VOVIVEREVU_ACCOUNT_FACE_SERVICE_URL || "https://api.mineatar.io",
];
export const SHOTS = fileURLToPath(new URL("../flow-screenshots/", import.meta.url));
const BRIDGE = readFileSync(new URL("./browserBridge.js", import.meta.url), "utf8");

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
  if (!website) return undefined;
  if (url.startsWith(API_URL + "/")) return website.url + "/api" + url.slice(API_URL.length);
  for (const service of FACE_SERVICES) if (url.startsWith(service + "/")) return website.url + url.slice(service.length);
  return undefined;
}

const refuse = (route) => route.abort();

/**
 * Opens the page with `scenario` for the fake bridge and `script` run after it. `launcher` and
 * `website` (optional) are the fixture servers; `otherHttps` answers every other https address
 * the page loads. With `consoleToo` the console's errors and warnings count as page errors.
 * `stallLimit` (ms) stands for the back end's stall limit on the page's requests (30 s).
 * Closing closes the fixture servers and checks that the page raised no error.
 */
export async function openFlowPage({ launcher, website, scenario = {}, script = "", otherHttps = refuse, consoleToo = false, stallLimit = 30_000 }) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  if (consoleToo) {
    page.on("console", (message) => {
      if (["error", "warning"].includes(message.type())) pageErrors.push(`${message.type()}: ${message.text()}`);
    });
  }
  // Pictures, faces and the skin texture are loaded by the page itself.
  await context.route(/^https:\/\//, async (route) => {
    const target = fixtureAddress(route.request().url(), launcher, website);
    if (!target) return otherHttps(route);
    const answer = await fetch(target);
    await route.fulfill({ status: answer.status, headers: Object.fromEntries(answer.headers), body: Buffer.from(await answer.arrayBuffer()) });
  });
  await page.exposeFunction("__flowHttp", async ({ method, url, headers, body }) => {
    const target = fixtureAddress(url, launcher, website);
    if (!target) return { error: `url not allowed on the configured scope: ${url}` };
    // As the back end does, a request whose answer does not start within the stall limit ends
    // with the back end's text.
    const stalled = new AbortController();
    const timer = setTimeout(() => stalled.abort(), stallLimit);
    let answer;
    try {
      answer = await fetch(target, { method, headers, body: body === null ? undefined : Buffer.from(body, "base64"), signal: stalled.signal });
    } catch (failure) {
      if (!stalled.signal.aborted) throw failure;
      return { error: `error sending request for url (${url}): operation timed out, no progress for ${stallLimit} ms` };
    } finally {
      clearTimeout(timer);
    }
    return {
      status: answer.status,
      statusText: answer.statusText,
      url,
      headers: [...answer.headers.entries()],
      body: Buffer.from(await answer.arrayBuffer()).toString("base64"),
    };
  });
  await page.addInitScript(`window.__flowScenario = ${JSON.stringify(scenario)};\n${BRIDGE}\n${script}`);
  await page.goto(pageServer.url + "/");
  const close = async () => {
    await context.close();
    await launcher.close();
    await website?.close();
    assert.deepEqual(pageErrors, []);
  };
  return { page, close };
}

/** Waits up to ten seconds for `predicate` to hold in the page. */
export const waitForFlow = (page, predicate, arg) => page.waitForFunction(predicate, arg, { timeout: 10_000 });

/** For the minimise and close buttons, whether what lies at the button's centre is the button. */
export const windowButtonsReachable = (page) =>
  page.evaluate(() =>
    ["minimize", "close"].map((id) => {
      const button = document.getElementById(id);
      const box = button.getBoundingClientRect();
      return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2) === button;
    }),
  );

/**
 * Waits until page changes are over: a leaving page is inert while it animates out, and a page
 * change can follow another. Done once nothing has been inert for 700 ms.
 */
export const settled = (page) =>
  page.waitForFunction(
    () => {
      const now = performance.now();
      if (document.querySelector("[inert]") || window.__lastInert === undefined) window.__lastInert = now;
      return now - window.__lastInert > 700;
    },
    null,
    { polling: 50, timeout: 10_000 },
  );
