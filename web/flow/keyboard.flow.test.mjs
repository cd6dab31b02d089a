// The keyboard alone, end to end: a player signs in, picks a server, opens and leaves every
// dialog, changes the settings, launches and dismisses the dialogs that follow, without a mouse.
// axe-core checks each screen on the way.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { startLauncherServer } from "./fixtures.mjs";
import { startWebsite } from "./website.mjs";
import { SHOTS, openFlowPage, settled, startBrowser, stopBrowser } from "./browser.mjs";
import { A, B, openPage, waitForPath } from "./accountsPage.mjs";
import { RECORD_LAUNCHES } from "./launches.mjs";
import { assertAccessible, assertTabStaysIn, focusInside, focusRingShown, focusedName, tabTo } from "./keyboard.mjs";

const fixture = (name) => JSON.parse(readFileSync(new URL(`../tests/fixtures/${name}`, import.meta.url), "utf8"));

before(startBrowser);
after(stopBrowser);

// The sign-in fields and the link "Continuer" are drawn without a focus outline.
const NO_RING = ["Entrez votre nom d'utilisateur.", "Entrez votre mot de passe.", "Continuer"];

const videoSite = (route) =>
  route.request().url().startsWith("https://video.example.org/")
    ? route.fulfill({ status: 200, contentType: "text/html", body: "<p>video</p>" })
    : route.fulfill({ status: 404, body: "" });

const DIALOG = '[role="dialog"]';

describe("the keyboard alone", () => {
  it("signs in, picks a server, opens and leaves each dialog, launches and dismisses the error and crash dialogs", async () => {
    const launcher = await startLauncherServer({
      "/www/BrinmoorLauncherV2/config.json": { body: fixture("config.json") },
      "/www/BrinmoorLauncherV2/news.json": { body: fixture("news.json") },
    });
    const website = await startWebsite({ logins: { "steve@example.org": { password: "pa", username: "Steve" } }, faces: ["Steve"] });
    const scenario = { holdLaunch: true, launchFailure: "Invalid minecraft version format" };
    const { page, close } = await openFlowPage({ launcher, website, scenario, script: RECORD_LAUNCHES, otherHttps: videoSite });
    // The fixtures have no news pictures: those answers' 404s are theirs, not the page's.
    const consoleErrors = [];
    page.on("console", (message) => {
      if (message.type() === "error" && !message.text().startsWith("Failed to load resource")) consoleErrors.push(message.text());
    });
    try {
      await page.getByRole("button", { name: "Se connecter" }).waitFor();
      await page.getByTestId("loading-overlay").waitFor({ state: "detached" });
      await assertAccessible(page, "the sign-in page");
      await tabTo(page, "Entrez votre nom d'utilisateur.", { noRing: NO_RING });
      await page.keyboard.type("steve@example.org");
      await tabTo(page, "Entrez votre mot de passe.", { noRing: NO_RING });
      await page.keyboard.type("pa");
      await tabTo(page, "Se connecter", { noRing: NO_RING });
      await page.keyboard.press("Enter");
      await waitForPath(page, "/onboard/confirm");
      await page.getByText("Compte Brinmoor").waitFor();
      await settled(page);
      await assertAccessible(page, "the confirmation page");
      await tabTo(page, "Continuer", { noRing: NO_RING });
      await page.keyboard.press("Enter");
      await waitForPath(page, "/home");

      await page.getByRole("button", { name: "Lancer" }).waitFor();
      await settled(page);
      await assertAccessible(page, "the server page");
      await tabTo(page, "Créatif");
      await page.keyboard.press("Enter");
      await page.getByRole("heading", { name: "Créatif" }).waitFor();
      await tabTo(page, "Survie", { back: true });
      await page.keyboard.press("Enter");
      await page.getByRole("heading", { name: "Survie" }).waitFor();

      // The optional mods: the dialog takes the focus, keeps it, and Escape gives it back.
      await tabTo(page, "Mods optionnels");
      await page.keyboard.press("Enter");
      const mods = page.getByRole("dialog", { name: "Mods Optionnels" });
      await mods.waitFor();
      assert.ok(await focusInside(page, DIALOG));
      assert.ok(await focusRingShown(page));
      await page.screenshot({ path: SHOTS + "keyboard-mods-dialog.png" });
      await assertAccessible(page, "the optional mods dialog");
      await assertTabStaysIn(page, DIALOG);
      await tabTo(page, "Minimap");
      await page.keyboard.press("Space");
      assert.equal(await mods.getByRole("switch", { name: "Minimap" }).getAttribute("aria-checked"), "true");
      await page.keyboard.press("Escape");
      await mods.waitFor({ state: "detached" });
      assert.equal(await focusedName(page), "Mods optionnels");

      // The account menu and the skin dialog over everything: the header cannot be reached.
      await tabTo(page, "Steve", { back: true });
      await page.keyboard.press("Enter");
      await page.getByText("Comptes").waitFor();
      await assertAccessible(page, "the account menu");
      await tabTo(page, "Changer de skin");
      await page.keyboard.press("Enter");
      await page.getByText("Cliquez ou glissez un fichier pour télécharger.").waitFor();
      assert.equal(await focusedName(page), "Choisir un fichier");
      assert.ok(await focusRingShown(page));
      await page.screenshot({ path: SHOTS + "keyboard-skin-dialog.png" });
      await assertAccessible(page, "the skin dialog");
      await assertTabStaysIn(page, '[data-testid="skin-layer"]');
      await page.keyboard.press("Escape");
      await page.getByTestId("skin-layer").waitFor({ state: "detached" });
      assert.equal(await focusedName(page), "Changer de skin");

      // The settings, by the header's link.
      await tabTo(page, "Paramètres");
      await page.keyboard.press("Enter");
      await waitForPath(page, "/home/settings");
      await page.getByTestId("memory-amount").waitFor();
      await assertAccessible(page, "the settings page");
      await tabTo(page, "Quantité de mémoire");
      await page.keyboard.press("ArrowRight");
      await page.getByText("2.5 GB").waitFor();
      await tabTo(page, "Minecraft en plein écran.");
      await page.keyboard.press("Space");
      assert.equal(await page.getByRole("switch", { name: "Minecraft en plein écran." }).getAttribute("aria-checked"), "true");
      await page.screenshot({ path: SHOTS + "keyboard-settings.png" });
      await tabTo(page, "Accueil", { back: true });
      await page.keyboard.press("Enter");
      await waitForPath(page, "/home");

      // The launch's overlay holds the keyboard as it holds the pointer.
      await tabTo(page, "Lancer");
      await page.keyboard.press("Enter");
      const overlay = page.getByTestId("loading-overlay");
      await overlay.getByText("Lancement du jeu...").waitFor();
      assert.ok(await focusInside(page, '[data-testid="loading-overlay"]'));
      await assertAccessible(page, "the launch's overlay");
      for (const key of ["Shift+Tab", "Enter", "Tab", "Enter", "Escape", "Space"]) await page.keyboard.press(key);
      assert.ok(await focusInside(page, '[data-testid="loading-overlay"]'));
      assert.equal(new URL(page.url()).pathname, "/home");
      await page.evaluate(() => window.__flow.emit("progress", { current: 30, total: 120, path: "/x", fileType: "Library" }));
      await page.getByRole("progressbar").waitFor();
      await assertAccessible(page, "the launch's overlay with its bar");

      // The launch fails: its dialog takes the focus, Enter closes it, the focus is back on "Lancer".
      await page.evaluate(() => window.__answerLaunch());
      const dialog = page.getByRole("dialog", { name: "Erreur" });
      await dialog.waitFor();
      assert.equal(await focusedName(page), "Done");
      assert.ok(await focusRingShown(page));
      await page.screenshot({ path: SHOTS + "keyboard-launch-error.png" });
      await assertAccessible(page, "the launch's error dialog");
      await page.keyboard.press("Enter");
      await dialog.waitFor({ state: "detached" });
      assert.equal(await focusedName(page), "Lancer");

      // The game's crash dialog: focused at once, Escape leaves it as a click beside it does.
      await page.evaluate(() => window.__flow.emit("crash", { title: "Game crashed", message: "The game exited with code 1." }));
      const crash = page.getByRole("dialog", { name: "Game crashed" });
      await crash.waitFor();
      assert.equal(await focusedName(page), "Done");
      await assertAccessible(page, "the crash dialog");
      await assertTabStaysIn(page, DIALOG, 3);
      await page.keyboard.press("Escape");
      await crash.waitFor({ state: "detached" });
      assert.equal(await focusedName(page), "Lancer");
      // The failed launch's rejection is written to the console; nothing else is.
      assert.deepEqual(consoleErrors, ["Invalid minecraft version format"]);
    } finally {
      await close();
    }
  });

  it("cancels and confirms the switch and removal confirmations; focus returns to what opened them", async () => {
    const website = await startWebsite({ live: ["a-token", "b-token"], faces: ["Alice", "Bob"] });
    const { page, flow, ready, close } = await openPage(website, {
      stored: { user: { all: [A, B], current: A } },
      tokens: { Alice: "a-token", Bob: "b-token" },
    });
    try {
      await ready();
      await waitForPath(page, "/home");
      await tabTo(page, "Alice");
      await page.keyboard.press("Enter");
      await page.getByText("Comptes").waitFor();
      await tabTo(page, "Changer");
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: "Changer de compte" });
      await dialog.waitFor();
      assert.equal(await focusedName(page), "Done");
      assert.ok(await focusRingShown(page));
      await page.screenshot({ path: SHOTS + "keyboard-switch-dialog.png" });
      await assertAccessible(page, "the switch confirmation");
      await assertTabStaysIn(page, DIALOG, 4);
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      assert.equal(await focusedName(page), "Changer");
      assert.deepEqual((await flow()).stored.user.current, A);

      await page.keyboard.press("Enter");
      await dialog.waitFor();
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => window.__flow.stored.user.current?.username === "Bob");
      await dialog.waitFor({ state: "detached" });
      // The menu closed with the dialog: the focus goes to the control before the one that opened it.
      assert.ok(await page.evaluate(() => document.activeElement !== document.body));

      await tabTo(page, "Bob", { back: true });
      await page.keyboard.press("Enter");
      await tabTo(page, "Supprimer");
      await page.keyboard.press("Enter");
      const removal = page.getByRole("dialog", { name: "Supprimer le compte" });
      await removal.waitFor();
      await assertAccessible(page, "the removal confirmation");
      await tabTo(page, "Cancel");
      await page.keyboard.press("Enter");
      await removal.waitFor({ state: "detached" });
      assert.deepEqual((await flow()).stored.user.all, [A, B]);
    } finally {
      await close();
    }
  });

  it("the forced start-up failure dialog keeps the focus and stays open on Escape", async () => {
    const launcher = await startLauncherServer({
      "/www/BrinmoorLauncherV2/config.json": { status: 500, body: { error: "down" } },
      "/www/BrinmoorLauncherV2/news.json": { body: [] },
    });
    const { page, close } = await openFlowPage({ launcher, consoleToo: true });
    try {
      const dialog = page.getByRole("dialog", { name: "Erreur" });
      await dialog.waitFor();
      assert.equal(await focusedName(page), "Done");
      await assertAccessible(page, "the start-up failure dialog");
      await assertTabStaysIn(page, DIALOG, 3);
      await page.keyboard.press("Escape");
      await page.waitForTimeout(300);
      assert.equal(await dialog.count(), 1);
      assert.equal(await focusedName(page), "Done");
    } finally {
      await close();
    }
  });
});
