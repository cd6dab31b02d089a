// Accounts end to end: sign-in, refusal, start-up with an expired account.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startWebsite } from "./website.mjs";
import { SHOTS, settled, startBrowser, stopBrowser, waitForFlow } from "./browser.mjs";
import { A, B, C, openPage, path, signIn, waitForPath } from "./accountsPage.mjs";

before(startBrowser);
after(stopBrowser);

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
      await settled(page);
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

  it("the sign-in and confirmation cards keep their items 8 px apart, with 12 px above the box and the link", async () => {
    const website = await startWebsite({ logins: { [A.email]: { password: "pa", username: "Alice" } } });
    const { page, ready, close } = await openPage(website);
    // The vertical space between each two items of the card, top to bottom, once the card has
    // come to rest at `expected` (or, failing that, as it stands).
    const gaps = async (expected) => {
      const measure = (expected) => {
        const items = [...document.querySelector("h1").parentElement.parentElement.parentElement.children];
        const boxes = items.map((item) => item.getBoundingClientRect());
        const gaps = boxes.slice(1).map((box, i) => Math.round(box.top - boxes[i].bottom));
        return expected ? JSON.stringify(gaps) === JSON.stringify(expected) : gaps;
      };
      await waitForFlow(page, measure, expected).catch(() => {});
      return page.evaluate(measure);
    };
    try {
      await ready();
      assert.deepEqual(await gaps([8]), [8], "the title row and the form");
      await signIn(page, A.email, "pa");
      await waitForPath(page, "/onboard/confirm");
      await page.getByText("Compte Brinmoor").waitFor();
      assert.deepEqual(await gaps([12, 12, 8]), [12, 12, 8], "the title row, the account's box, the link and the way back");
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

  it("a sign-in against a website that never answers ends with a notice once the stall limit is reached", async () => {
    const website = await startWebsite({ unanswered: ["/api/auth/authenticate"] });
    const { page, flow, ready, close } = await openPage(website, {}, { stallLimit: 2_000 });
    try {
      await ready();
      await signIn(page, A.email, "pa");
      await page.getByText("Could not reach the website. Please check your connection and try again.").waitFor();
      await page.waitForTimeout(500);
      await page.screenshot({ path: SHOTS + "accounts-unreachable.png" });
      assert.equal(await page.getByPlaceholder("Entrez votre nom d'utilisateur.").inputValue(), A.email);
      assert.equal(path(page), "/onboard");
      const { log } = await flow();
      assert.ok(
        log.some((record) => record.startsWith("error: Sign-in failed: the website could not be reached: error sending request for url")),
        JSON.stringify(log),
      );
    } finally {
      await close();
    }
  });

  it("an expired account leads to the sign-in form with its e-mail and no way to a home page without an account", async () => {
    const website = await startWebsite({ logins: { [A.email]: { password: "pa", username: "Alice" } } });
    const { page, ready, close } = await openPage(website, { stored: { user: { all: [A], current: A } }, tokens: { Alice: "a-token" } });
    try {
      await ready();
      await page.getByText("Current account is expired or changed. Please login again.").waitFor();
      assert.equal(path(page), "/onboard");
      assert.equal(await page.getByPlaceholder("Entrez votre nom d'utilisateur.").inputValue(), A.email);
      assert.equal(await page.getByRole("button", { name: "Retour" }).count(), 0);
      await page.screenshot({ path: SHOTS + "accounts-expired.png" });

      await page.getByPlaceholder("Entrez votre mot de passe.").fill("pa");
      await page.getByRole("button", { name: "Se connecter" }).click();
      await waitForPath(page, "/onboard/confirm");
      await page.getByRole("link", { name: "Continuer" }).click();
      await waitForPath(page, "/home");
      await page.getByRole("banner").getByText("Alice").waitFor();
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
