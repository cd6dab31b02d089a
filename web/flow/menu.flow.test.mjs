// The account menu and the skin dialog in the home header, end to end.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { startWebsite } from "./website.mjs";
import { SHOTS, startBrowser, stopBrowser } from "./browser.mjs";
import { A, B, C, openPage, waitForPath } from "./accountsPage.mjs";

before(startBrowser);
after(stopBrowser);

// A 64x64 JPEG: a skin the player drew in another format.
const JPEG_SKIN = readFileSync(new URL("../tests/fixtures/skin.jpg", import.meta.url));

async function home(scenario = {}, site = {}) {
  const website = await startWebsite({ live: ["a-token", "b-token", "c-token"], faces: ["Alice", "Bob"], ...site });
  const opened = await openPage(website, {
    stored: { user: { all: [A, B, C], current: A } },
    tokens: { Alice: "a-token", Bob: "b-token", Carol: "c-token" },
    ...scenario,
  });
  await opened.ready();
  await waitForPath(opened.page, "/home");
  return { ...opened, website };
}

/** Waits up to ten seconds for the website to have been asked `request`. */
async function requested(website, request) {
  for (let waited = 0; waited < 10_000 && !website.requests.includes(request); waited += 100) await new Promise((done) => setTimeout(done, 100));
  assert.ok(website.requests.includes(request), request);
}

const menuButton = (page) => page.locator("header button, button").filter({ hasText: /^(Alice|Bob|Carol|MHF_Steve)$/ }).first();
const accountRow = (page, name) => page.getByTestId("account-row").filter({ has: page.getByText(name, { exact: true }) });

describe("account menu", () => {
  it("switches and removes accounts through their dialogs; a missing face falls back", async () => {
    const { page, flow, website, close } = await home();
    try {
      await menuButton(page).click();
      await page.getByText("Comptes").waitFor();
      // Carol has no face on the website: the fall-back service's face stands in.
      await page.waitForFunction(() => [...document.querySelectorAll('[data-testid="account-row"] img')].every((image) => image.naturalWidth > 0));
      assert.ok(website.requests.includes("GET /api/skin-api/avatars/face/Carol"));
      assert.ok(website.requests.includes("GET /face/MHF_Steve"));
      await page.waitForTimeout(500);
      await page.screenshot({ path: SHOTS + "menu-open.png" });

      await accountRow(page, "Bob").getByText("Changer").click();
      const dialog = page.getByRole("dialog");
      assert.equal(await dialog.locator("p").textContent(), "Êtes-vous sûr de vouloir changer de compte pour Bob ?");
      await page.screenshot({ path: SHOTS + "menu-switch-dialog.png" });
      await dialog.getByRole("button", { name: "Done" }).click();
      await menuButton(page).filter({ hasText: "Bob" }).waitFor();
      assert.deepEqual((await flow()).stored.user, { all: [A, B, C], current: B });

      // The dialog's button closed the menu.
      await page.getByText("Comptes").waitFor({ state: "detached" });
      await menuButton(page).click();
      await accountRow(page, "Alice").getByLabel("Supprimer").click();
      assert.equal(await dialog.locator("p").textContent(), "Êtes-vous sûr de vouloir supprimer le compte Alice ?");
      await dialog.getByRole("button", { name: "Done" }).click();
      await page.waitForFunction(() => !window.__flow.tokens.Alice);
      assert.deepEqual((await flow()).stored.user, { all: [B, C], current: B });
    } finally {
      await close();
    }
  });

  it("the skin dialog shows the website's texture, uploads a picked JPEG as skin.png and reloads on 200 only", async () => {
    const { page, website, close } = await home({ pick: "/home/player/skin.jpg", pickBytes: JPEG_SKIN.toString("base64") });
    try {
      await menuButton(page).click();
      await page.getByLabel("Changer de skin").click();
      await page.getByText("Cliquez ou glissez un fichier pour télécharger.").waitFor();
      await page.waitForFunction(() => localStorage.getItem("playerSkin")?.startsWith("data:image/png;base64,"));
      await page.waitForTimeout(800);
      await page.screenshot({ path: SHOTS + "skin-dialog.png" });

      // A refused upload keeps the dialog.
      website.skinStatus = 500;
      await page.getByText("Changer de Skin").click();
      assert.equal(website.uploads.length, 0);
      // The panel beside the canvas opens the file dialog.
      await page.getByRole("button", { name: "Choisir un fichier" }).click({ position: { x: 12, y: 12 } });
      await page.getByText("Changer de Skin").click();
      await page.getByText("Error while updating skin. Please try again or contact support.").waitFor();
      assert.equal(await page.getByText("Changer de Skin").count(), 1);

      website.skinStatus = 200;
      await Promise.all([page.waitForEvent("load"), page.getByText("Changer de Skin").click()]);
      assert.equal(website.uploads.length, 2);
      assert.deepEqual(website.uploads[1], [
        { name: "access_token", value: "a-token" },
        { name: "skin", file: "skin.png", contentType: "image/png" },
      ]);
      assert.ok(website.uploadBodies[1].includes(JPEG_SKIN), "the JPEG's own bytes");
    } finally {
      await close();
    }
  });

  it("a 20000x20000 face and skin are neither shown nor cached; a text file named .png is refused", async () => {
    const notAPicture = Buffer.from("ceci n'est pas une image").toString("base64");
    const { page, website, close } = await home({ pick: "/home/player/skin.png", pickBytes: notAPicture }, { bombs: ["Alice"] });
    try {
      // The header's face falls back to the default player's, from the face service.
      const face = menuButton(page).locator("img");
      await page.waitForFunction(() => document.querySelector('img[src$="/face/MHF_Steve"]:not(.hidden)')?.naturalWidth > 0);
      assert.ok(website.requests.includes("GET /api/skin-api/avatars/face/Alice"));
      assert.match(await face.getAttribute("src"), /\/face\/MHF_Steve$/);
      assert.equal(await page.locator('img[src$="/face/Alice"]').count(), 0);

      await menuButton(page).click();
      await page.getByLabel("Changer de skin").click();
      await page.getByText("Cliquez ou glissez un fichier pour télécharger.").waitFor();
      await requested(website, "GET /api/skin-api/skins/Alice.png");
      await page.waitForTimeout(800);
      assert.equal(await page.evaluate(() => localStorage.getItem("playerSkin")), null);

      await page.getByRole("button", { name: "Choisir un fichier" }).click({ position: { x: 12, y: 12 } });
      await page.getByRole("alert").filter({ hasText: "Ce fichier n'est pas une image PNG ou JPEG." }).waitFor();
      await page.screenshot({ path: SHOTS + "skin-refused.png" });
      await page.getByText("Changer de Skin").click();
      await page.waitForTimeout(500);
      assert.equal(website.uploads.length, 0);
    } finally {
      await close();
    }
  });
});
