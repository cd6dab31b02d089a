// Accounts end to end: the built page in Debian's Chromium with the fake bridge, the launcher
// server's documents and the product website from fixture servers on 127.0.0.1.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startLauncherServer, startPageServer } from "./fixtures.mjs";
import { startWebsite } from "./website.mjs";

const LAUNCHER_URL = process.env.VOVIVEREVU_LAUNCHER_URL || "https://launcher.brinmoor.fr/www";
const API_URL = process.env.VOVIVEREVU_API_URL || "https://brinmoor.fr/api";
const FACE_SERVICES = [
  process.env.VOVIVEREVU_HEADER_FACE_SERVICE_URL || "https://visage.surgeplay.com",
  process.env.VOVIVEREVU_ACCOUNT_FACE_SERVICE_URL || "https://api.mineatar.io",
];
const SHOTS = fileURLToPath(new URL("../flow-screenshots/", import.meta.url));
const BRIDGE = readFileSync(new URL("./browserBridge.js", import.meta.url), "utf8");

const documents = {
  "/www/BrinmoorLauncherV2/config.json": { body: { servers: [], discordRpc: { clientId: "" } } },
  "/www/BrinmoorLauncherV2/news.json": { body: [] },
};

const A = { email: "alice@example.org", username: "Alice" };
const B = { email: "bob", username: "Bob" };
const C = { email: "carol", username: "Carol" };

let browser;
let pageServer;

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  pageServer = await startPageServer();
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run"],
  });
});

after(async () => {
  await browser?.close();
  await pageServer?.close();
});

/** Maps an address of the real services onto the fixture servers; undefined for any other. */
function fixtureAddress(url, launcher, website) {
  if (url.startsWith(LAUNCHER_URL + "/")) return launcher.url + "/www" + url.slice(LAUNCHER_URL.length);
  if (url.startsWith(API_URL + "/")) return website.url + "/api" + url.slice(API_URL.length);
  for (const service of FACE_SERVICES) if (url.startsWith(service + "/")) return website.url + url.slice(service.length);
  return undefined;
}

async function openPage(website, scenario = {}) {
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

const path = (page) => new URL(page.url()).pathname;
const waitForPath = (page, wanted) => page.waitForFunction((wanted) => location.pathname === wanted, wanted, { timeout: 10_000 });

async function signIn(page, email, password) {
  await page.getByPlaceholder("Entrez votre nom d'utilisateur.").fill(email);
  await page.getByPlaceholder("Entrez votre mot de passe.").fill(password);
  await page.getByRole("button", { name: "Se connecter" }).click();
}

describe("accounts", () => {
  it("a sign-in ends on the confirmation page with the account's face; the token stays out of the settings", async () => {
    const website = await startWebsite({ logins: { [A.email]: { password: "pa", username: "Alice" } } });
    const { page, flow, ready, close } = await openPage(website);
    try {
      await ready();
      await page.screenshot({ path: SHOTS + "accounts-sign-in.png" });
      await signIn(page, A.email, "pa");
      await waitForPath(page, "/onboard/confirm");
      await page.getByText("Compte Brinmoor").waitFor();
      const face = page.locator('img[src$="/skin-api/avatars/face/Alice"]');
      await page.waitForFunction(() => document.querySelector('img[src$="/face/Alice"]')?.naturalWidth > 0);
      assert.equal(await face.count(), 1);
      // The page change runs twice (home, then back here); wait until both have settled.
      await page.waitForTimeout(1500);
      assert.equal(path(page), "/onboard/confirm");
      await page.screenshot({ path: SHOTS + "accounts-confirm.png" });

      const { stored, tokens, log } = await flow();
      assert.deepEqual(stored.user, { all: [A], current: A });
      assert.match(tokens.Alice, /^token-Alice-/);
      assert.ok(!JSON.stringify(stored).includes(tokens.Alice));
      assert.ok(!log.join("\n").includes(tokens.Alice));

      await page.getByRole("link", { name: "Continuer" }).click();
      await waitForPath(page, "/home");
    } finally {
      await close();
    }
  });

  it("a refused sign-in keeps the fields and shows the website's answer", async () => {
    const website = await startWebsite({ logins: { [A.email]: { password: "pa", username: "Alice" } } });
    const { page, ready, close } = await openPage(website);
    try {
      await ready();
      await signIn(page, A.email, "wrong");
      await page.getByText("Invalid credentials").waitFor();
      await page.waitForTimeout(500);
      await page.screenshot({ path: SHOTS + "accounts-refused.png" });
      assert.equal(await page.getByPlaceholder("Entrez votre nom d'utilisateur.").inputValue(), A.email);
      assert.equal(await page.getByPlaceholder("Entrez votre mot de passe.").inputValue(), "wrong");
      assert.equal(path(page), "/onboard");

      await signIn(page, "broken", "x");
      await page.getByText("Authentication error. Please try again or contact support.").waitFor();
    } finally {
      await close();
    }
  });

  it("at start-up an expired current account gives way to the next accepted one; the third is not verified", async () => {
    const website = await startWebsite({ live: ["b-token", "c-token"] });
    const { page, flow, ready, close } = await openPage(website, {
      stored: { user: { all: [A, B, C], current: A } },
      tokens: { Alice: "a-token", Bob: "b-token", Carol: "c-token" },
    });
    try {
      await ready();
      await waitForPath(page, "/home");
      await page.getByText("Another account is selected because current account is expired or changed.").waitFor();
      const { stored, tokens } = await flow();
      assert.deepEqual(stored.user, { all: [B, C], current: B });
      assert.deepEqual(Object.keys(tokens).sort(), ["Bob", "Carol"]);
      assert.deepEqual(
        website.requests.filter((request) => request.startsWith("POST")),
        ["POST /api/auth/verify", "POST /api/auth/verify"],
      );
    } finally {
      await close();
    }
  });
});
