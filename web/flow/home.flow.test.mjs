// The home pages end to end: the built page in Debian's Chromium, the fake bridge, the launcher
// server's documents and the website from fixture servers; a signed-in player picks a server,
// switches an optional mod, changes the settings and launches.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { startLauncherServer } from "./fixtures.mjs";
import { startWebsite } from "./website.mjs";
import { SHOTS, openFlowPage, startBrowser, stopBrowser, waitForFlow, windowButtonsReachable } from "./browser.mjs";
import { RECORD_LAUNCHES } from "./launches.mjs";

const fixture = (name) => JSON.parse(readFileSync(new URL(`../tests/fixtures/${name}`, import.meta.url), "utf8"));

const STEVE = { email: "steve@example.org", username: "Steve" };
const TOKEN = "token-steve";

before(startBrowser);
after(stopBrowser);

// The video page: a small page for the video's site, nothing for the other addresses.
const videoSite = (route) =>
  route.request().url().startsWith("https://video.example.org/")
    ? route.fulfill({ status: 200, contentType: "text/html", body: "<p>video</p>" })
    : route.fulfill({ status: 404, body: "" });

async function openHome(scenario = {}, { config = fixture("config.json"), news = fixture("news.json") } = {}) {
  const launcher = await startLauncherServer({
    "/www/BrinmoorLauncherV2/config.json": { body: config },
    "/www/BrinmoorLauncherV2/news.json": { body: news },
  });
  const website = await startWebsite({ live: [TOKEN], faces: [STEVE.username] });
  const full = {
    tokens: { [STEVE.username]: TOKEN },
    ...scenario,
    stored: { user: { all: [STEVE], current: STEVE }, ...scenario.stored },
  };
  const { page, close } = await openFlowPage({ launcher, website, scenario: full, script: RECORD_LAUNCHES, otherHttps: videoSite });
  try {
    await page.getByRole("button", { name: "Lancer" }).waitFor({ timeout: 10_000 });
    await page.getByTestId("loading-overlay").waitFor({ state: "detached" });
  } catch (failure) {
    // Left open, the fixture servers would keep the test process from ending.
    await close().catch(() => {});
    throw failure;
  }
  const stored = () => page.evaluate(() => window.__flow.stored.options);
  const launches = () => page.evaluate(() => window.__launches.map((text) => JSON.parse(text)));
  return { page, stored, launches, close };
}

/** The number of lines the element's text takes. */
const linesOf = (locator) =>
  locator.evaluate((element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
  });

const currentDot = (page) => page.locator('[aria-label^="Page "][aria-current="true"]').getAttribute("aria-label");

/** The current dot once the news row has stopped at the page the dot stands for (a card and its gap, 336 px, a page). */
async function dotAtRest(page) {
  await waitForFlow(page, () => {
    const list = document.querySelector('[data-testid="news-list"]');
    const dot = document.querySelector('[aria-label^="Page "][aria-current="true"]');
    const shown = Math.round(list.scrollLeft / 336) + 1;
    const rest = list.scrollLeft === window.__lastScrollLeft;
    window.__lastScrollLeft = list.scrollLeft;
    return rest && dot?.getAttribute("aria-label") === `Page ${shown}`;
  });
  return currentDot(page);
}

describe("home pages", () => {
  it("a player picks a server, switches a mod, changes the settings and launches", async () => {
    const { page, stored, launches, close } = await openHome({ holdLaunch: true });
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
      await page.evaluate(() => window.__answerLaunch());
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

  it("the window buttons stay reachable above every dialog and overlay of the home pages", async () => {
    const { page, close } = await openHome({ launchFailure: "Invalid minecraft version format", holdLaunch: true });
    const beside = () => page.mouse.click(10, 400);
    const layers = [
      ["the optional mods dialog", () => page.getByRole("button", { name: "Mods optionnels" }).click(), beside],
      [
        "the skin dialog",
        async () => {
          await page.getByRole("banner").getByRole("button", { name: "Steve" }).click();
          await page.getByLabel("Changer de skin").click();
          await page.getByText("Cliquez ou glissez un fichier pour télécharger.").waitFor();
        },
        beside,
      ],
      [
        "the launch's overlay",
        async () => {
          await page.getByRole("button", { name: "Lancer" }).click();
          await page.getByTestId("loading-overlay").getByText("Lancement du jeu...").waitFor();
        },
        () => page.evaluate(() => window.__answerLaunch()),
      ],
      [
        "the launch's error dialog",
        () => page.getByRole("dialog").getByText("Invalid minecraft version format").waitFor(),
        () => page.getByRole("button", { name: "Done" }).click(),
      ],
    ];
    try {
      for (const [name, open, leave] of layers) {
        await open();
        assert.deepEqual(await windowButtonsReachable(page), [true, true], name);
        await leave();
      }
    } finally {
      await close();
    }
  });

  it("the memory figure and its label stay on one line at the window's size", async () => {
    const { page, close } = await openHome();
    try {
      await page.getByTestId("header-own").getByRole("link", { name: "Paramètres" }).click();
      const amount = page.getByTestId("memory-amount");
      const label = page.getByText("Quantité maximale de mémoire.");
      await amount.waitFor();
      // The default, then the machine's whole memory (16 GiB), the widest figure of the slider.
      for (const [key, figure] of [[undefined, "2.0 GB"], ["End", "16.0 GB"]]) {
        if (key) await page.getByTitle("Quantité de mémoire").press(key);
        await page.getByText(figure).waitFor();
        if (key === "End") await page.screenshot({ path: SHOTS + "home-settings-memory.png" });
        assert.deepEqual([await linesOf(label), await linesOf(amount)], [1, 1], figure);
      }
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
        assert.equal(await dotAtRest(page), expected);
      }
      await page.getByRole("button", { name: "Suivant", exact: true }).waitFor({ state: "detached" });
      await page.getByRole("button", { name: "Précédent" }).click();
      assert.equal(await dotAtRest(page), "Page 3");
      const broken = page.getByRole("article").nth(1).locator("img");
      await page.waitForFunction((image) => image.src.endsWith("/missing.webp"), await broken.elementHandle());
      assert.equal(await page.getByRole("article").nth(1).getByText("javascript:alert(document.cookie)").getAttribute("href"), null);
      await page.screenshot({ path: SHOTS + "home-news.png" });
    } finally {
      await close();
    }
  });

  it("a hostile server's documents, a damaged settings file and odd events leave the page whole", async () => {
    const notObjects = [null, 7, "texte", [1], true];
    const config = fixture("config.json");
    const survie = config.servers[0];
    survie.minecraft.optionalMods = [...notObjects, ...survie.minecraft.optionalMods];
    config.servers = [...notObjects, ...config.servers];
    const news = [...notObjects, ...fixture("news.json")];
    const choice = { fileName: "minimap.jar.ignored", enabled: true, profile: "survie" };
    const stored = { options: { optionalMods: [...notObjects, choice] } };
    const { page, launches, close } = await openHome({ stored }, { config, news });
    try {
      await page.getByRole("banner").waitFor();
      assert.deepEqual(await page.locator("button[aria-pressed]").allTextContents(), ["Survie", "Créatif", "Aventure"]);
      assert.equal(await page.getByRole("article").count(), 6);

      await page.getByRole("button", { name: "Mods optionnels" }).click();
      const dialog = page.getByRole("dialog", { name: "Mods Optionnels" });
      await dialog.waitFor();
      assert.deepEqual(await dialog.getByRole("listitem").allTextContents(), ["Sodium", "Minimap"]);
      assert.deepEqual(await dialog.getByRole("switch").evaluateAll((toggles) => toggles.map((toggle) => toggle.getAttribute("aria-checked"))), ["true", "true"]);
      await page.mouse.click(10, 400);
      await dialog.waitFor({ state: "detached" });

      await page.evaluate(() => {
        window.__flow.emit("crash", { title: { text: "Game crashed" }, message: ["exit"] });
        window.__flow.emit("crash", null);
        window.__flow.emit("progress", "Asset");
      });
      await page.waitForTimeout(200);
      assert.equal(await page.getByRole("dialog").count(), 0);
      await page.getByRole("banner").waitFor();
      await page.screenshot({ path: SHOTS + "home-hostile-documents.png" });

      await page.getByRole("button", { name: "Lancer" }).click();
      await page.getByTestId("loading-overlay").waitFor({ state: "detached" });
      const [{ cfg }] = await launches();
      const mods = [
        { fileName: "sodium.jar", name: "Sodium", default: true, enabled: true },
        { fileName: "minimap.jar.ignored", name: "Minimap.ignored", default: false, enabled: true },
      ];
      assert.deepEqual(cfg.optionalMods, mods);
      assert.deepEqual(cfg.minecraft.optionalMods, mods);
    } finally {
      await close();
    }
  });
});
