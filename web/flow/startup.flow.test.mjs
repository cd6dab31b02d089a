// The start-up sequence end to end: the built page in Debian's Chromium, a fake bridge, and the
// launcher server's documents from a fixture server.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startLauncherServer } from "./fixtures.mjs";
import { SHOTS, openFlowPage, startBrowser, stopBrowser, waitForFlow } from "./browser.mjs";

const CONFIG = "/www/BrinmoorLauncherV2/config.json";
const NEWS = "/www/BrinmoorLauncherV2/news.json";

const config = {
  discordRpc: { clientId: "", stateText: "Dans le launcher", largeImage: "logo_512x512", largeText: "VovivereVU", details: "Au menu" },
  servers: [],
  website: "https://brinmoor.fr",
  version: "1.0.0",
};
const news = [{ title: "Nouvelle saison", lore: "Texte", image: "https://example.org/a.webp", link: "https://example.org" }];

const NEWS_STEP = "Veuillez patienter / Récupération des actualités...";
const NORMAL_ORDER = [
  "Veuillez patienter / Chargement des paramètres...",
  "Veuillez patienter / Initialisation de l'authentification...",
  NEWS_STEP,
  "Veuillez patienter / Récupération à distance...",
  "Veuillez patienter / Finalisation...",
  "hidden",
];

before(startBrowser);
after(stopBrowser);

/** Opens the page with the fake bridge; the launcher server answers `routes`. The page must log no error or warning. */
async function openPage(routes, scenario = {}) {
  const launcher = await startLauncherServer(routes);
  const { page, close } = await openFlowPage({ launcher, scenario, consoleToo: true });
  const flow = () => page.evaluate(() => ({ ...window.__flow, emit: undefined }));
  return { page, launcher, flow, close };
}

describe("start-up sequence", () => {
  it("shows the overlay's steps in order and ends ready on the sign-in page", async () => {
    // The news answer waits until the news step has been looked at.
    let sendNews;
    const newsLooked = new Promise((resolve) => (sendNews = resolve));
    const { page, launcher, flow, close } = await openPage({
      [CONFIG]: { body: config },
      [NEWS]: { body: news, until: newsLooked },
    });
    try {
      await waitForFlow(page, (step) => window.__flow.overlay.at(-1) === step, NEWS_STEP);
      await page.screenshot({ path: SHOTS + "startup-news-step.png" });
      sendNews();
      await waitForFlow(page, () => window.__flow.log.includes("info: Discord RPC initialized"));
      await page.getByTestId("loading-overlay").waitFor({ state: "detached" });
      const { overlay, log } = await flow();
      // No overlay during the update check: the first text shown is the settings step's.
      assert.deepEqual(overlay, ["hidden", ...NORMAL_ORDER]);
      assert.deepEqual(log, [
        "info: Mounting root component",
        "info: Checking updates",
        "info: Loading storage",
        "info: Initializing Discord RPC",
        "info: Discord RPC initialized",
      ]);
      assert.deepEqual(launcher.requests, [`GET ${NEWS}`, `GET ${CONFIG}`]);
      assert.equal(new URL(page.url()).pathname, "/onboard");
      await page.screenshot({ path: SHOTS + "startup-ready.png" });
    } finally {
      sendNews();
      await close();
    }
  });

  it("a failing configuration request gives the forced error dialog, whose button reloads", async () => {
    const { page, launcher, flow, close } = await openPage({
      [CONFIG]: { status: 500, body: { error: "down" } },
      [NEWS]: { body: news },
    });
    try {
      const dialog = page.getByRole("dialog");
      await dialog.waitFor();
      assert.equal(await dialog.locator("h2").textContent(), "Erreur");
      assert.equal(
        await dialog.locator("p").textContent(),
        "Une erreur s'est produite lors de l'initialisation. Veuillez réessayer ou contacter le support.",
      );
      assert.deepEqual(await dialog.getByRole("button").allTextContents(), ["Done"]);
      // The message can be selected, the rest of the page cannot.
      assert.equal(await dialog.locator("p").evaluate((element) => getComputedStyle(element).userSelect), "text");
      assert.equal(await dialog.locator("h2").evaluate((element) => getComputedStyle(element).userSelect), "none");
      assert.equal(await page.getByTestId("loading-overlay").count(), 0);
      const { log } = await flow();
      assert.ok(log.includes("error: Error initializing frontend: Could not fetch the data"), log.join("\n"));
      await page.screenshot({ path: SHOTS + "startup-failure-dialog.png" });

      // Clicking beside the card does nothing.
      await page.mouse.click(20, 700);
      assert.equal(await dialog.count(), 1);

      // The launcher server is back; Done reloads and the sequence runs again to its end.
      launcher.routes[CONFIG] = { body: config };
      await Promise.all([page.waitForEvent("load"), dialog.getByRole("button", { name: "Done" }).click()]);
      await waitForFlow(page, () => window.__flow.calls.filter((call) => call === "event.listen").length === 2);
      await page.getByTestId("loading-overlay").waitFor({ state: "detached" });
      assert.equal(await page.getByRole("dialog").count(), 0);
      assert.deepEqual(launcher.requests, [`GET ${NEWS}`, `GET ${CONFIG}`, `GET ${NEWS}`, `GET ${CONFIG}`]);
    } finally {
      await close();
    }
  });

  it("a failing news request gives its toast and the sequence completes", async () => {
    const { page, flow, close } = await openPage({
      [CONFIG]: { body: config },
      [NEWS]: { status: 404, body: "missing" },
    });
    try {
      await page.getByText("Could not fetch news.").waitFor();
      await waitForFlow(page, () => window.__flow.calls.filter((call) => call === "event.listen").length === 2);
      await page.getByTestId("loading-overlay").waitFor({ state: "detached" });
      await page.screenshot({ path: SHOTS + "startup-news-toast.png" });
      assert.equal(await page.getByRole("dialog").count(), 0);
      const { overlay } = await flow();
      assert.equal(overlay[overlay.length - 1], "hidden");
      assert.ok(overlay.includes("Veuillez patienter / Finalisation..."));
      // The toast leaves by itself.
      await page.getByText("Could not fetch news.").waitFor({ state: "detached" });
    } finally {
      await close();
    }
  });

  it("an offered update downloads with its progress bar and restarts before anything else", async () => {
    const { page, launcher, flow, close } = await openPage(
      { [CONFIG]: { body: config }, [NEWS]: { body: news } },
      {
        update: { rid: 1, version: "1.1.0", currentVersion: "1.0.0", date: "2024-02-18T16:28:57Z", body: "Corrections" },
        updateSize: 1000,
        updateChunks: [250, 250, 500],
      },
    );
    try {
      await page.getByRole("heading", { name: "Mise à jour" }).waitFor();
      await page.getByRole("progressbar").waitFor();
      await page.screenshot({ path: SHOTS + "update-progress.png" });
      await waitForFlow(page, () => window.__flow.calls.includes("process.restart"));
      const { calls, log } = await flow();
      assert.ok(!calls.includes("store.load"));
      assert.ok(log.includes("info: found update 1.1.0 from 2024-02-18T16:28:57Z with notes Corrections"));
      assert.equal(await page.getByRole("progressbar").getAttribute("style"), "width: 100%;");
      assert.deepEqual(launcher.requests, []);
    } finally {
      await close();
    }
  });

  it("shows the back end's progress during a launch and its crash dialog", async () => {
    const { page, close } = await openPage({ [CONFIG]: { body: config }, [NEWS]: { body: news } });
    try {
      await page.waitForFunction(() => window.__flow.calls.filter((call) => call === "event.listen").length === 2);
      await page.getByTestId("loading-overlay").waitFor({ state: "detached" });
      await page.evaluate(async () => {
        const { emit } = window.__flow;
        emit("progress", { current: 30, total: 120, path: "/x", fileType: "Library" });
      });
      // No overlay is up, so progress alone shows nothing.
      assert.equal(await page.getByTestId("loading-overlay").count(), 0);
      await page.evaluate(() => window.__flow.emit("crash", { title: "Game crashed", message: "The game exited with code 1." }));
      await page.getByRole("dialog").getByText("Game crashed").waitFor();
      await page.screenshot({ path: SHOTS + "crash-dialog.png" });
      await page.getByRole("button", { name: "Done" }).click();
      await page.getByRole("dialog").waitFor({ state: "detached" });
    } finally {
      await close();
    }
  });
});
