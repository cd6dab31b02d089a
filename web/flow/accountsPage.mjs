// The page for the account flows: empty launcher documents, the product website from a fixture
// server, and the accounts the flows sign in with.
import { startLauncherServer } from "./fixtures.mjs";
import { openFlowPage, waitForFlow } from "./browser.mjs";

const documents = {
  "/www/BrinmoorLauncherV2/config.json": { body: { servers: [], discordRpc: { clientId: "" } } },
  "/www/BrinmoorLauncherV2/news.json": { body: [] },
};

export const A = { email: "alice@example.org", username: "Alice" };
export const B = { email: "bob", username: "Bob" };
export const C = { email: "carol", username: "Carol" };

/**
 * Opens the page with `scenario` for the fake bridge (and the stall limit `stallLimit` on its
 * requests, when given); closing checks that the page raised no error.
 */
export async function openPage(website, scenario = {}, { stallLimit } = {}) {
  const launcher = await startLauncherServer(documents);
  const { page, close } = await openFlowPage({ launcher, website, scenario, stallLimit });
  const flow = () => page.evaluate(() => ({ stored: window.__flow.stored, tokens: window.__flow.tokens, log: window.__flow.log }));
  const ready = () => page.getByTestId("loading-overlay").waitFor({ state: "detached" });
  return { page, flow, ready, close };
}

export const path = (page) => new URL(page.url()).pathname;
export const waitForPath = (page, wanted) => waitForFlow(page, (wanted) => location.pathname === wanted, wanted);

export async function signIn(page, email, password) {
  await page.getByPlaceholder("Entrez votre nom d'utilisateur.").fill(email);
  await page.getByPlaceholder("Entrez votre mot de passe.").fill(password);
  await page.getByRole("button", { name: "Se connecter" }).click();
}
