import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { RouterProvider } from "@tanstack/react-router";
import { MotionGlobalConfig } from "framer-motion";
import { installMockBridge, type MockBridge } from "../../../tests/mockBridge";
import { A, B, C, installWebsite, type FakeWebsite } from "../../../tests/fakeWebsite";
import { notified } from "../../../tests/notified";
import { createAppRouter } from "../../router";
import { AUTH_TEXTS, AuthStore, resetAuthStore } from "../../stores/auth";
import { NotificationStore } from "../../stores/notification";
import { resetStorage, STORAGE_TEXTS } from "../../stores/storage";
import { AUTHENTICATE_URL, VERIFY_URL } from "../../lib/websiteApi";
import { loadPagesOnDemand } from "../../../tests/pagesOnDemand";

// Only the steps of the start-up that concern accounts.
const startup = vi.hoisted(() => ({ done: Promise.resolve() }));
vi.mock("../../startup/runStartupSequence", async () => {
  const { loadStorage } = await import("../../stores/storage");
  const { AuthStore } = await import("../../stores/auth");
  return {
    runStartupSequence: () =>
      (startup.done = (async () => {
        await loadStorage();
        await AuthStore.getState().init();
      })()),
  };
});

let bridge: MockBridge;
let site: FakeWebsite;
let router: ReturnType<typeof createAppRouter>;

const path = () => window.location.pathname;

function account(entry: { username: string }, live = true) {
  site.holdToken(entry.username, `${entry.username}-token`, live);
}

async function startPage(stored?: object) {
  if (stored) bridge.stored.user = stored;
  router = createAppRouter();
  render(<RouterProvider router={router} />);
  await waitFor(() => expect(bridge.commands()).toContain("store.load"));
  await act(() => startup.done);
}

async function signIn(email: string, password: string) {
  const user = userEvent.setup();
  if (email) await user.type(await screen.findByPlaceholderText("Entrez votre nom d'utilisateur."), email);
  if (password) await user.type(screen.getByPlaceholderText("Entrez votre mot de passe."), password);
  await user.click(screen.getByRole("button", { name: /Se connecter/ }));
}

beforeAll(async () => {
  MotionGlobalConfig.skipAnimations = true;
  await loadPagesOnDemand(createAppRouter());
});

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  window.history.replaceState(null, "", "/");
  resetAuthStore();
  resetStorage();
  NotificationStore.setState({ notis: [] });
  bridge = installMockBridge();
  site = installWebsite(bridge);
  site.logins = { [A.email]: { password: "pa", username: "Alice" } };
});

describe("sign-in page", () => {
  it("a sign-in ends and stays on the confirmation page, the token kept apart from the settings", async () => {
    await startPage();
    await waitFor(() => expect(path()).toBe("/onboard"));

    await signIn(A.email, "pa");

    await waitFor(() => expect(path()).toBe("/onboard/confirm"));
    expect(await screen.findByText("Compte Brinmoor")).toBeInTheDocument();
    expect(screen.getByText("Alice")).toBeInTheDocument();
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(path()).toBe("/onboard/confirm");
    expect(bridge.stored.user).toEqual({ all: [A], current: A });
    expect(site.credentials.get("Alice")).toMatch(/^token-Alice-/);
  });

  // The back end gives up on a website that takes the request and never answers (its stall limit).
  const neverAnswers = () => ({ error: `error sending request for url (${AUTHENTICATE_URL}): operation timed out, no progress for 30000 ms` });
  it.each([
    ["a wrong password", A.email, "wrong", AUTH_TEXTS.invalidCredentials, undefined],
    ["a website failure", "broken", "x", AUTH_TEXTS.authenticationError, undefined],
    ["a website that never answers", A.email, "pa", AUTH_TEXTS.websiteUnreachable, neverAnswers],
  ])("%s keeps the fields and shows the website's answer", async (_, email, password, notice, route) => {
    await startPage();
    if (route) bridge.http[AUTHENTICATE_URL] = route;
    await signIn(email, password);

    await waitFor(() => expect(notified()).toEqual([notice]));
    expect(screen.getByPlaceholderText("Entrez votre nom d'utilisateur.")).toHaveValue(email);
    expect(screen.getByPlaceholderText("Entrez votre mot de passe.")).toHaveValue(password);
    expect(path()).toBe("/onboard");
  });

  it("a token the credential store cannot keep shows the store's text and keeps the form", async () => {
    const refusal = "Credential store unavailable: The name org.freedesktop.secrets was not provided by any .service files";
    bridge.handlers.credential_set = () => Promise.reject(refusal);
    await startPage();
    await signIn(A.email, "pa");

    await waitFor(() => expect(notified()).toEqual([refusal]));
    expect(screen.getByPlaceholderText("Entrez votre nom d'utilisateur.")).toHaveValue(A.email);
    expect(path()).toBe("/onboard");
    expect(bridge.stored.user).toEqual({ all: [] });
    expect(AuthStore.getState().user).toBeUndefined();
  });

  it("sends empty fields too", async () => {
    await startPage();
    await signIn("", "");
    await waitFor(() => expect(notified()).toEqual([AUTH_TEXTS.invalidCredentials]));
    expect(bridge.requests.at(-1)?.body).toBe(JSON.stringify({ email: "", password: "" }));
  });

  it("the eye button changes only how the password shows", async () => {
    await startPage();
    const user = userEvent.setup();
    const password = await screen.findByPlaceholderText("Entrez votre mot de passe.");
    await user.type(password, "secret");
    expect(password).toHaveAttribute("type", "password");
    await user.click(screen.getByRole("button", { name: "Afficher le mot de passe" }));
    expect(password).toHaveAttribute("type", "text");
    expect(password).toHaveValue("secret");
  });

  it.each([
    ["no account", { all: [] }],
    ["accounts but none current", { all: [A] }],
  ])("with %s, 'Retour' is not shown", async (_, stored) => {
    await startPage(stored);
    await screen.findByText("Se connecter");
    await waitFor(() => expect(bridge.stored.user).toEqual(stored));
    expect(screen.queryByText("Retour")).not.toBeInTheDocument();
  });

  it("with a current account, 'Retour' leads back home", async () => {
    account(B);
    await startPage({ all: [B], current: B });
    await waitFor(() => expect(path()).toBe("/home"));
    // Adding an account, as the menu's plus button does.
    act(() => void router.navigate({ to: "/onboard" }));
    await userEvent.setup().click(await screen.findByText("Retour"));
    await waitFor(() => expect(path()).toBe("/home"));
    expect(AuthStore.getState().user?.username).toBe("Bob");
  });

  it("the sign-up link opens the website's register page in a new window", async () => {
    await startPage();
    const link = await screen.findByText("Inscrivez-vous");
    expect(link).toHaveAttribute("target", "_blank");
    expect(link).toHaveAttribute("href", new URL("/user/register", API_URL).href);
  });
});

describe("start-up", () => {
  it("with [A, B, C] and A expired, B becomes current, C is never verified and A is dropped", async () => {
    site.logins = {};
    account(A, false);
    account(B);
    account(C);
    await startPage({ all: [A, B, C], current: A });

    await waitFor(() => expect(path()).toBe("/home"));
    expect(AuthStore.getState().user?.username).toBe("Bob");
    expect(site.verified()).toEqual(["Alice-token", "Bob-token"]);
    expect(bridge.stored.user).toEqual({ all: [B, C], current: B });
    expect(site.credentials.has("Alice")).toBe(false);
    expect(notified()).toEqual([AUTH_TEXTS.anotherSelected]);
  });

  it("an expired current account leads to the sign-in form filled with its e-mail, and no way home", async () => {
    account(A, false);
    await startPage({ all: [A], current: A });

    await waitFor(() => expect(notified()).toEqual([AUTH_TEXTS.currentExpired]));
    expect(path()).toBe("/onboard");
    expect(screen.getByPlaceholderText("Entrez votre nom d'utilisateur.")).toHaveValue(A.email);
    expect(screen.queryByText("Retour")).not.toBeInTheDocument();

    await signIn("", "pa");
    await waitFor(() => expect(path()).toBe("/onboard/confirm"));
    expect(bridge.stored.user).toEqual({ all: [A], current: A });
    act(() => void router.navigate({ to: "/onboard" }));
    await screen.findByText("Retour");
    expect(screen.getByPlaceholderText("Entrez votre nom d'utilisateur.")).toHaveValue("");
  });

  it.each(["/home", "/home/settings"])("without a current account %s leads to the sign-in page", async (home) => {
    await startPage({ all: [A] });
    await screen.findByText("Se connecter");
    act(() => void router.navigate({ to: home }));
    await waitFor(() => expect(path()).toBe("/onboard"));
    expect(screen.getByText("Se connecter")).toBeInTheDocument();
  });

  it("a settings file the back end set aside is shown once, and the page starts without accounts", async () => {
    const file = "/home/user/.local/share/fr.brinmoor.launcher/storage.json.damaged-20250307T090503Z";
    bridge.handlers["store.load"] = () => ({ rid: 1, setAside: file });
    await startPage();

    const notice = STORAGE_TEXTS.setAside(file);
    expect(notice).toContain(file);
    expect(notified()).toEqual([notice]);
    await waitFor(() => expect(path()).toBe("/onboard"));
    expect(bridge.stored.user).toEqual({ all: [] });
    expect(bridge.commands().filter((command) => command === "store.load")).toHaveLength(1);
  });

  it("a failed start-up then a sign-in keeps the old accounts", async () => {
    account(B);
    bridge.http[VERIFY_URL] = { error: "offline" };
    await startPage({ all: [B], current: B });
    await waitFor(() => expect(notified()).toEqual([AUTH_TEXTS.loadFailed]));

    await signIn(A.email, "pa");

    await waitFor(() => expect(path()).toBe("/onboard/confirm"));
    expect(bridge.stored.user).toEqual({ all: [B, A], current: A });
    expect(site.credentials.get("Bob")).toBe("Bob-token");
  });
});

describe("confirmation page", () => {
  it("'Annuler' removes the new account and returns home with the oldest account current", async () => {
    account(B);
    await startPage({ all: [B], current: B });
    await waitFor(() => expect(path()).toBe("/home"));

    // Adding an account, as the menu's plus button does.
    act(() => void router.navigate({ to: "/onboard" }));
    await waitFor(() => expect(path()).toBe("/onboard"));
    await signIn(A.email, "pa");
    await waitFor(() => expect(path()).toBe("/onboard/confirm"));
    await userEvent.setup().click(await screen.findByText("Annuler"));

    await waitFor(() => expect(AuthStore.getState().user?.username).toBe("Bob"));
    await waitFor(() => expect(path()).toBe("/home"));
    expect(bridge.stored.user).toEqual({ all: [B], current: B });
    expect(site.credentials.has("Alice")).toBe(false);
  });

  it("'Annuler' of the only account stays on the sign-in page", async () => {
    await startPage();
    await signIn(A.email, "pa");
    await userEvent.setup().click(await screen.findByText("Annuler"));

    await waitFor(() => expect(AuthStore.getState().users).toEqual([]));
    expect(path()).toBe("/onboard");
    expect(await screen.findByText("Se connecter")).toBeInTheDocument();
    expect(screen.queryByText("Retour")).not.toBeInTheDocument();
  });
});
