// The home pages end to end: the built page in Debian's Chromium, the fake bridge, the launcher
// server's documents and the website from fixture servers; a signed-in player picks a server,
// switches an optional mod, changes the settings and launches.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startLauncherServer, startPageServer } from "./fixtures.mjs";
import { startWebsite } from "./website.mjs";

const LAUNCHER_URL = process.env.VOVIVEREVU_LAUNCHER_URL || "https://launcher.brinmoor.fr/www";
const API_URL = process.env.VOVIVEREVU_API_URL || "https://brinmoor.fr/api";
const SHOTS = fileURLToPath(new URL("../flow-screenshots/", import.meta.url));
const BRIDGE = readFileSync(new URL("./browserBridge.js", import.meta.url), "utf8");
const fixture = (name) => JSON.parse(readFileSync(new URL(`../tests/fixtures/${name}`, import.meta.url), "utf8"));

const STEVE = { email: "steve@example.org", username: "Steve" };
const TOKEN = "token-steve";

// Launch requests are recorded; the answer is the scenario's.
const RECORD_LAUNCHES = `(() => {
  const bridge = window.__VOVIVEREVU__;
  const invoke = bridge.invoke.bind(bridge);
  window.__launches = [];
  bridge.invoke = async (command, args) => {
    if (command !== "launch") return invoke(command, args);
    window.__launches.push(JSON.stringify(args));
    await new Promise((resolve) => setTimeout(resolve, 300));
    if (window.__flowScenario.launchFailure !== undefined) throw window.__flowScenario.launchFailure;
    return null;
  };
})();`;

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

function fixtureAddress(url, launcher, website) {
  if (url.startsWith(LAUNCHER_URL + "/")) return launcher.url + "/www" + url.slice(LAUNCHER_URL.length);
  if (url.startsWith(API_URL + "/")) return website.url + "/api" + url.slice(API_URL.length);
  return undefined;
}

async function openHome(scenario = {}) {
  const launcher = await startLauncherServer({
    "/www/BrinmoorLauncherV2/config.json": { body: fixture("config.json") },
    "/www/BrinmoorLauncherV2/news.json": { body: fixture("news.json") },
  });
  const website = await startWebsite({ live: [TOKEN], faces: [STEVE.username] });
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  // Pictures and the video page: a small page for the video's site, nothing for the others.
  await context.route(/^https:\/\//, async (route) => {
    const url = route.request().url();
    if (url.startsWith("https://video.example.org/")) return route.fulfill({ status: 200, contentType: "text/html", body: "<p>video</p>" });
    const target = fixtureAddress(url, launcher, website);
    if (!target) return route.fulfill({ status: 404, body: "" });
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
  const full = { stored: { user: { all: [STEVE], current: STEVE } }, tokens: { [STEVE.username]: TOKEN }, ...scenario };
  await page.addInitScript(`window.__flowScenario = ${JSON.stringify(full)};\n${BRIDGE}\n${RECORD_LAUNCHES}`);
  await page.goto(pageServer.url + "/");
  await page.getByRole("button", { name: "Lancer" }).waitFor({ timeout: 10_000 });
  await page.getByTestId("loading-overlay").waitFor({ state: "detached" });
  const stored = () => page.evaluate(() => window.__flow.stored.options);
  const launches = () => page.evaluate(() => window.__launches.map((text) => JSON.parse(text)));
  const close = async () => {
    await context.close();
    await launcher.close();
    await website.close();
    assert.deepEqual(pageErrors, []);
  };
  return { page, stored, launches, close };
}

const currentDot = (page) => page.locator('[aria-label^="Page "][aria-current="true"]').getAttribute("aria-label");

describe("home pages", () => {
  it("a player picks a server, switches a mod, changes the settings and launches", async () => {
    const { page, stored, launches, close } = await openHome();
    try {
      await page.getByRole("button", { name: "Créatif" }).click();
      await page.getByRole("heading", { name: "Créatif" }).waitFor();
      await page.getByRole("button", { name: "Survie" }).click();
      await page.getByRole("heading", { name: "Survie" }).waitFor();
      assert.equal((await stored()).selectedServer, "survie");

      await page.getByRole("button", { name: "Mods optionnels" }).click();
      const dialog = page.getByRole("dialog", { name: "Mods Optionnels" });
      await dialog.getByRole("switch").nth(1).click();
      assert.equal(await dialog.getByRole("switch").nth(1).getAttribute("aria-checked"), "true");
      await page.screenshot({ path: SHOTS + "home-optional-mods.png" });
      await page.mouse.click(10, 400);
      await dialog.waitFor({ state: "detached" });

      await page.getByTestId("header-own").getByRole("link", { name: "Paramètres" }).click();
      await page.getByRole("button", { name: "Minimiser" }).click();
      await page.getByRole("button", { name: "Garder ouvert" }).click();
      const slider = page.getByTitle("Quantité de mémoire");
      await slider.focus();
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("ArrowRight");
      await page.getByText("3.0 GB").waitFor();
      await page.getByRole("switch").first().click();
      await page.screenshot({ path: SHOTS + "home-settings.png" });
      assert.deepEqual(Object.keys(await stored()), ["launchBehavior", "maxMemory", "fullScreen", "selectedServer", "discordRpc", "optionalMods"]);

      await page.getByTestId("header-own").getByRole("link", { name: "Accueil" }).click();
      await page.getByRole("button", { name: "Lancer" }).click();
      await page.getByTestId("loading-overlay").getByText("Lancement du jeu...").waitFor();
      await page.getByTestId("loading-overlay").waitFor({ state: "detached" });
      const [{ cfg }] = await launches();
      assert.deepEqual(Object.keys(cfg), [
        "username", "title", "profile", "version", "ip", "port", "directConnect",
        "memory", "fullscreen", "gameDir", "minecraft", "after", "optionalMods",
      ]);
      assert.deepEqual(
        { username: cfg.username, profile: cfg.profile, memory: cfg.memory, fullscreen: cfg.fullscreen, after: cfg.after },
        { username: "Steve", profile: "survie", memory: 6, fullscreen: true, after: "keep" },
      );
      assert.deepEqual(cfg.optionalMods.map((mod) => [mod.fileName, mod.enabled]), [["sodium.jar", true], ["minimap.jar.ignored", true]]);
      assert.equal(await page.getByRole("button", { name: "Lancer" }).isEnabled(), true);
    } finally {
      await close();
    }
  });

  it("a failed launch shows the back end's text in the dialog Erreur", async () => {
    const { page, close } = await openHome({ launchFailure: "Invalid minecraft version format" });
    try {
      await page.getByRole("button", { name: "Lancer" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByText("Invalid minecraft version format").waitFor();
      assert.equal(await dialog.locator("h2").textContent(), "Erreur");
      await page.screenshot({ path: SHOTS + "home-launch-error.png" });
      await dialog.getByRole("button", { name: "Done" }).click();
      await dialog.waitFor({ state: "detached" });
    } finally {
      await close();
    }
  });

  it("the news row of six cards pages by one card without drifting, in a 980 px row", async () => {
    const { page, close } = await openHome();
    try {
      assert.equal(await page.getByTestId("news-list").evaluate((list) => list.clientWidth), 980);
      assert.equal(await page.locator('[aria-label^="Page "]').count(), 4);
      for (const expected of ["Page 2", "Page 3", "Page 4"]) {
        await page.getByRole("button", { name: "Suivant", exact: true }).click();
        await page.waitForTimeout(700);
        assert.equal(await currentDot(page), expected);
      }
      await page.getByRole("button", { name: "Suivant", exact: true }).waitFor({ state: "detached" });
      await page.getByRole("button", { name: "Précédent" }).click();
      await page.waitForTimeout(700);
      assert.equal(await currentDot(page), "Page 3");
      const broken = page.getByRole("article").nth(1).locator("img");
      await page.waitForFunction((image) => image.src.endsWith("/missing.webp"), await broken.elementHandle());
      assert.equal(await page.getByRole("article").nth(1).getByText("javascript:alert(document.cookie)").getAttribute("href"), null);
      await page.screenshot({ path: SHOTS + "home-news.png" });
    } finally {
      await close();
    }
  });
});
