// The window's own buttons during the start-up: above its overlay and its forced failure dialog,
// the window can still be minimised and closed (it has no frame of its own).
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startLauncherServer } from "./fixtures.mjs";
import { SHOTS, openFlowPage, startBrowser, stopBrowser, waitForFlow, windowButtonsReachable } from "./browser.mjs";

const CONFIG = "/www/BrinmoorLauncherV2/config.json";
const NEWS = "/www/BrinmoorLauncherV2/news.json";

before(startBrowser);
after(stopBrowser);

describe("window buttons", () => {
  it("stay reachable above the start-up's overlay and its forced failure dialog, and still act", async () => {
    // The news answer waits until the overlay at its news step has been checked.
    let sendNews;
    const newsChecked = new Promise((resolve) => (sendNews = resolve));
    const launcher = await startLauncherServer({
      [CONFIG]: { status: 500, body: { error: "down" } },
      [NEWS]: { body: [], until: newsChecked },
    });
    const { page, close } = await openFlowPage({ launcher, consoleToo: true });
    try {
      await page.getByTestId("loading-overlay").getByText("Récupération des actualités...").waitFor();
      assert.deepEqual(await windowButtonsReachable(page), [true, true], "the overlay");
      sendNews();

      await page.getByRole("dialog").getByRole("heading", { name: "Erreur" }).waitFor();
      assert.deepEqual(await windowButtonsReachable(page), [true, true], "the forced dialog");
      await page.screenshot({ path: SHOTS + "startup-failure-window-buttons.png" });
      await page.locator("#minimize").click();
      await page.locator("#close").click();
      await waitForFlow(page, () => window.__flow.calls.includes("window.close"));
      const calls = await page.evaluate(() => window.__flow.calls.filter((call) => call.startsWith("window.")));
      assert.deepEqual(calls, ["window.minimize", "window.close"]);
    } finally {
      sendNews();
      await close();
    }
  });
});
