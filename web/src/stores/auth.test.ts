import { beforeEach, describe, expect, it, vi } from "vitest";
import { installMockBridge, type MockBridge } from "../../tests/mockBridge";
import { A, B, C, installWebsite, type FakeWebsite } from "../../tests/fakeWebsite";
import { notified } from "../../tests/notified";
import { AUTHENTICATE_URL, LOGOUT_URL, SKIN_UPLOAD_URL, VERIFY_URL } from "../lib/websiteApi";
import { AUTH_TEXTS, AuthStore, resetAuthStore, type Account } from "./auth";
import { NotificationStore } from "./notification";
import { loadStorage, resetStorage } from "./storage";

let bridge: MockBridge;
let site: FakeWebsite;

/** A user name of 10 MB, as a hostile website could answer. */
const HUGE_NAME = "N".repeat(10_000_000);
// Such an answer crosses the mock bridge as JSON and Base64: seconds on a busy machine.
const HUGE_ANSWER_TIMEOUT = 30_000;

const auth = () => AuthStore.getState();
const logRecords = () => bridge.calls.filter((call) => call.command === "log.write").map((call) => call.args.message as string);
const names = (accounts: Account[]) => accounts.map((account) => account.username);

/** Gives an account a token that the website accepts (live) or no longer accepts. */
function signedIn(account: { username: string }, live: boolean) {
  const token = `${account.username}-${live ? "live" : "expired"}`;
  site.holdToken(account.username, token, live);
  return token;
}

async function freshPage({ storage = true } = {}) {
  resetAuthStore();
  resetStorage();
  NotificationStore.setState({ notis: [] });
  bridge = installMockBridge();
  site = installWebsite(bridge);
  site.logins = {
    [A.email]: { password: "pa", username: "Alice" },
    Alice: { password: "pa", username: "Alice" },
    [B.email]: { password: "pb", username: "Bob" },
  };
  if (storage) await loadStorage();
}

/** Loads the accounts as a start-up would. */
async function started(all: object[], current?: object) {
  bridge.stored.user = current ? { all, current } : { all };
  await auth().init();
  bridge.requests.length = 0;
  bridge.calls.length = 0;
}

beforeEach(async () => {
  // Answers without a JSON body are written to the console.
  vi.spyOn(console, "error").mockImplementation(() => {});
  await freshPage();
});

describe("init", () => {
  it("writes an empty list on a first start", async () => {
    await auth().init();
    expect(bridge.stored.user).toEqual({ all: [] });
    expect(Object.keys(bridge.stored.user as object)).toEqual(["all"]);
    expect(auth().users).toEqual([]);
    expect(auth().user).toBeUndefined();
    expect(notified()).toEqual([]);
  });

  it.each([
    {
      name: "an expired current account gives way to the first accepted other one",
      live: { Alice: false, Bob: true, Carol: true },
      current: A,
      users: ["Bob", "Carol"],
      user: "Bob",
      verified: ["Alice-expired", "Bob-live"],
      notices: [AUTH_TEXTS.anotherSelected],
      credentials: ["Bob", "Carol"],
    },
    {
      name: "no accepted account leaves none current and keeps the list",
      live: { Alice: false, Bob: false, Carol: false },
      current: A,
      users: ["Alice", "Bob", "Carol"],
      user: undefined,
      verified: ["Alice-expired", "Bob-expired", "Carol-expired"],
      notices: [AUTH_TEXTS.currentExpired],
      credentials: ["Alice", "Bob", "Carol"],
    },
    {
      name: "an accepted current account is the only one verified",
      live: { Alice: false, Bob: true, Carol: true },
      current: B,
      users: ["Alice", "Bob", "Carol"],
      user: "Bob",
      verified: ["Bob-live"],
      notices: [],
      credentials: ["Alice", "Bob", "Carol"],
    },
    {
      name: "without a current account nothing is verified",
      live: { Alice: true, Bob: true, Carol: true },
      current: undefined,
      users: ["Alice", "Bob", "Carol"],
      user: undefined,
      verified: [],
      notices: [],
      credentials: ["Alice", "Bob", "Carol"],
    },
    {
      name: "a current account whose credential has gone is refused without a request",
      live: { Alice: undefined, Bob: false, Carol: true },
      current: A,
      users: ["Bob", "Carol"],
      user: "Carol",
      verified: ["Bob-expired", "Carol-live"],
      notices: [AUTH_TEXTS.anotherSelected],
      credentials: ["Bob", "Carol"],
    },
  ])("$name", async ({ live, current, users, user, verified, notices, credentials }) => {
    for (const [username, accepted] of Object.entries(live)) if (accepted !== undefined) signedIn({ username }, accepted);
    bridge.stored.user = current ? { all: [A, B, C], current } : { all: [A, B, C] };

    await auth().init();

    expect(names(auth().users)).toEqual(users);
    expect(auth().user?.username).toBe(user);
    expect(site.verified()).toEqual(verified);
    expect(notified()).toEqual(notices);
    expect([...site.credentials.keys()].sort()).toEqual(credentials);
    const byName = { Alice: A, Bob: B, Carol: C } as Record<string, object>;
    expect(bridge.stored.user).toEqual(
      user ? { all: users.map((name) => byName[name]), current: byName[user] } : { all: users.map((name) => byName[name]) },
    );
    // The loaded accounts carry their tokens in memory.
    expect(auth().users.every((account) => account.access_token === site.credentials.get(account.username))).toBe(true);
  });

  it("moves tokens of an older file into the credential store", async () => {
    bridge.stored.user = {
      all: [
        { access_token: "old-a", username: "Alice", email: A.email },
        { email: B.email, username: "Bob", access_token: "old-b" },
      ],
      current: { email: B.email, username: "Bob", access_token: "old-b" },
    };
    site.live.add("old-b");

    await auth().init();

    expect(Object.fromEntries(site.credentials)).toEqual({ Alice: "old-a", Bob: "old-b" });
    expect(bridge.stored.user).toEqual({ all: [A, B], current: B });
    const stored = bridge.stored.user as { all: object[]; current: object };
    for (const account of [...stored.all, stored.current]) expect(Object.keys(account)).toEqual(["email", "username"]);
    expect(auth().user).toEqual({ ...B, access_token: "old-b" });
  });

  it("keeps the tokens in the older file when the credential store fails, and logs no token", async () => {
    const older = { all: [{ email: A.email, username: "Alice", access_token: "old-a" }] };
    bridge.stored.user = older;
    bridge.handlers.credential_set = () => {
      throw "The credential store is locked";
    };

    await auth().init();

    expect(bridge.stored.user).toEqual(older);
    expect(auth().users).toEqual([]);
    expect(notified()).toEqual([AUTH_TEXTS.loadFailed]);
    expect(logRecords()).toEqual(["The credential store is locked"]);
  });

  it("reports a verification that cannot be sent and leaves the state empty", async () => {
    signedIn(A, true);
    bridge.stored.user = { all: [A], current: A };
    bridge.http[VERIFY_URL] = { error: `url not allowed on the configured scope: ${VERIFY_URL}` };

    await auth().init();

    expect(auth().users).toEqual([]);
    expect(auth().user).toBeUndefined();
    expect(notified()).toEqual([AUTH_TEXTS.loadFailed]);
    expect(logRecords()).toEqual([`url not allowed on the configured scope: ${VERIFY_URL}`]);
    expect(bridge.stored.user).toEqual({ all: [A], current: A });
    expect(site.credentials.get("Alice")).toBe("Alice-live");
  });
});

describe("init with a damaged settings file", () => {
  const D = { email: "dave", username: "Dave" };

  it.each([
    {
      name: "a current account the list does not hold gives way to the first listed one",
      all: [A, B],
      current: D,
      users: ["Alice", "Bob"],
      user: "Alice",
    },
    {
      name: "a current account with a listed user name but another email is not the listed one",
      all: [B, A],
      current: { email: "other", username: "Alice" },
      users: ["Bob", "Alice"],
      user: "Bob",
    },
    {
      name: "a current account beside an empty list leaves none current",
      all: [],
      current: D,
      users: [],
      user: undefined,
    },
    {
      name: "an account whose user name is 10 MB long is passed over",
      all: [A, { email: "huge", username: HUGE_NAME }, B],
      current: A,
      users: ["Alice", "Bob"],
      user: "Alice",
    },
    {
      name: "entries that are not accounts are passed over",
      all: [null, 7, "Alice", [A], true, { email: 5, username: "Eve" }, { email: "eve" }, A, B],
      current: A,
      users: ["Alice", "Bob"],
      user: "Alice",
    },
  ])("$name", async ({ all, current, users, user }) => {
    for (const account of [A, B, current]) signedIn(account, true);
    bridge.stored.user = { all, current };

    await auth().init();

    expect(names(auth().users)).toEqual(users);
    expect(auth().user?.username).toBe(user);
    expect(auth().user === undefined || auth().users.includes(auth().user!)).toBe(true);
    const stored = auth().users.map(({ email, username }) => ({ email, username }));
    expect(bridge.stored.user).toEqual(user ? { all: stored, current: stored[0] } : { all: stored });
    // The entry of a dropped account goes, unless a listed account has its user name.
    expect([...site.credentials.keys()].sort()).toEqual(["Alice", "Bob"]);
    expect(notified()).toEqual([]);
  });
});

describe("login", () => {
  beforeEach(() => started([]));

  it("stores the account without its token and the token in the credential store", async () => {
    expect(await auth().login({ email: A.email, password: "pa" })).toBe(true);

    const token = site.credentials.get("Alice");
    expect(token).toMatch(/^token-Alice-/);
    expect(auth().user).toEqual({ email: A.email, access_token: token, username: "Alice" });
    expect(auth().users).toEqual([auth().user]);
    expect(bridge.stored.user).toEqual({ all: [A], current: A });
    expect(JSON.stringify(bridge.stored)).not.toContain(token);
    expect(bridge.requests).toEqual([
      {
        method: "POST",
        url: AUTHENTICATE_URL,
        headers: [["content-type", "application/json"]],
        body: JSON.stringify({ email: A.email, password: "pa" }),
      },
    ]);
  });

  // What the player is told and what the log records: nothing is logged for refused credentials.
  const STALLED = `error sending request for url (${AUTHENTICATE_URL}): operation timed out, no progress for 30000 ms`;
  const MALFORMED = "Sign-in failed: the website's answer holds no usable token and user name";
  it.each([
    ["a wrong password", { email: A.email, password: "nope" }, undefined, [AUTH_TEXTS.invalidCredentials], []],
    ["empty fields", { email: "", password: "" }, undefined, [AUTH_TEXTS.invalidCredentials], []],
    ["a 500 whose body is not JSON", { email: "broken", password: "x" }, undefined, [AUTH_TEXTS.authenticationError],
      ["Sign-in refused by the website: status 500, reason none given"]],
    ["another reason", { email: A.email, password: "pa" }, { status: 403, body: { reason: "banned" } }, [AUTH_TEXTS.authenticationError],
      ["Sign-in refused by the website: status 403, reason banned"]],
    ["a 200 without a JSON body", { email: A.email, password: "pa" }, { status: 200, body: "" }, [AUTH_TEXTS.authenticationError], [MALFORMED]],
    ["a 200 without a user name", { email: A.email, password: "pa" }, { status: 200, body: { access_token: "t" } }, [AUTH_TEXTS.authenticationError], [MALFORMED]],
    ["a 200 with a 10 MB user name", { email: A.email, password: "pa" }, { status: 200, body: { access_token: "t", username: HUGE_NAME } },
      [AUTH_TEXTS.authenticationError], [MALFORMED]],
    ["a 200 with a 10 MB token", { email: A.email, password: "pa" }, { status: 200, body: { access_token: HUGE_NAME, username: "Alice" } },
      [AUTH_TEXTS.authenticationError], [MALFORMED]],
    ["a request that cannot be sent", { email: A.email, password: "pa" }, { error: "connection refused" }, [AUTH_TEXTS.websiteUnreachable],
      ["Sign-in failed: the website could not be reached: connection refused"]],
    ["a website that never answers", { email: A.email, password: "pa" }, { error: STALLED }, [AUTH_TEXTS.websiteUnreachable],
      [`Sign-in failed: the website could not be reached: ${STALLED}`]],
  ])("fails on %s", async (_, form, route, notices, records) => {
    signedIn(B, true);
    await started([B], B);
    if (route) bridge.http[AUTHENTICATE_URL] = route;

    expect(await auth().login(form)).toBe(false);

    expect(notified()).toEqual(notices);
    expect(logRecords()).toEqual(records);
    expect(names(auth().users)).toEqual(["Bob"]);
    expect(auth().user?.username).toBe("Bob");
    expect(bridge.stored.user).toEqual({ all: [B], current: B });
    expect(bridge.requests.map((request) => request.body)).toEqual([JSON.stringify(form)]);
    expect(bridge.commands()).not.toContain("credential_set");
  }, HUGE_ANSWER_TIMEOUT);

  it("fails with the store's text when the credential store does, and writes nothing", async () => {
    bridge.handlers.credential_set = () => {
      throw "Credential store unavailable: the keyring is locked";
    };
    expect(await auth().login({ email: A.email, password: "pa" })).toBe(false);
    expect(notified()).toEqual(["Credential store unavailable: the keyring is locked"]);
    expect(logRecords()).toEqual(["Could not save the signed-in account Alice: Credential store unavailable: the keyring is locked"]);
    expect(bridge.stored.user).toEqual({ all: [] });
    expect(auth().user).toBeUndefined();
  });

  it("fails with a notice and a log record when the account list cannot be saved", async () => {
    bridge.handlers["store.set"] = () => {
      throw "Failed to write the settings file: No space left on device";
    };
    expect(await auth().login({ email: A.email, password: "pa" })).toBe(false);
    expect(notified()).toEqual([AUTH_TEXTS.saveFailed]);
    expect(logRecords()).toEqual(["Could not save the signed-in account Alice: Failed to write the settings file: No space left on device"]);
    expect(auth().user).toBeUndefined();
  });

  it("signing in again with the same text replaces the account, moves it to the end and keeps the new token", async () => {
    await auth().login({ email: A.email, password: "pa" });
    await auth().login({ email: B.email, password: "pb" });
    const first = site.credentials.get("Alice");
    bridge.calls.length = 0;

    await auth().login({ email: A.email, password: "pa" });

    const renewed = site.credentials.get("Alice");
    expect(renewed).not.toBe(first);
    expect(auth().user?.access_token).toBe(renewed);
    expect(bridge.stored.user).toEqual({ all: [B, A], current: A });
    expect(bridge.commands().filter((command) => command.startsWith("credential") || command === "store.set")).toEqual([
      "credential_set",
      "store.set",
    ]);
  });

  it("two texts for one user name give two accounts, and one removal takes both", async () => {
    await auth().login({ email: A.email, password: "pa" });
    await auth().login({ email: "Alice", password: "pa" });
    expect(auth().users.map((account) => account.email)).toEqual([A.email, "Alice"]);

    await auth().logout(auth().user!);

    expect(auth().users).toEqual([]);
    expect(auth().user).toBeUndefined();
    expect(site.credentials.has("Alice")).toBe(false);
    expect(bridge.stored.user).toEqual({ all: [] });
  });

  it("after a failed start-up a sign-in keeps the stored accounts", async () => {
    await freshPage();
    signedIn(B, true);
    signedIn(C, true);
    bridge.stored.user = { all: [B, C], current: B };
    bridge.http[VERIFY_URL] = { error: "offline" };
    await auth().init();
    expect(auth().users).toEqual([]);

    expect(await auth().login({ email: A.email, password: "pa" })).toBe(true);

    expect(bridge.stored.user).toEqual({ all: [B, C, A], current: A });
    expect(names(auth().users)).toEqual(["Bob", "Carol", "Alice"]);
    expect(auth().users[0].access_token).toBe("Bob-live");
    expect([...site.credentials.keys()].sort()).toEqual(["Alice", "Bob", "Carol"]);
  });

  it("before the settings file is loaded only the page's state changes", async () => {
    await freshPage({ storage: false });
    expect(await auth().login({ email: A.email, password: "pa" })).toBe(true);
    expect(auth().user?.username).toBe("Alice");
    expect(bridge.stored).toEqual({});
    expect(site.credentials.size).toBe(0);
  });
});

describe("logout", () => {
  beforeEach(async () => {
    for (const account of [A, B, C]) signedIn(account, true);
    await started([A, B, C], B);
  });

  it.each([
    ["the current account makes the first remaining one current", B, ["Alice", "Carol"], "Alice"],
    ["another account leaves the current one", C, ["Alice", "Bob"], "Bob"],
  ])("removing %s", async (_, removed, users, user) => {
    const before = auth().user;
    await auth().logout(auth().users.find((account) => account.username === removed.username)!);

    expect(site.loggedOut()).toEqual([`${removed.username}-live`]);
    expect(names(auth().users)).toEqual(users);
    expect(auth().user?.username).toBe(user);
    if (user === before?.username) expect(auth().user).toBe(before);
    expect(site.credentials.has(removed.username)).toBe(false);
    expect(bridge.stored.user).toMatchObject({ current: { username: user } });
    // The file first, then the credential entry.
    expect(bridge.commands().filter((command) => command === "store.set" || command === "credential_delete")).toEqual([
      "store.set",
      "credential_delete",
    ]);
  });

  it("signs out whatever the website answers", async () => {
    bridge.http[LOGOUT_URL] = { status: 500, body: "<html>" };
    await auth().logout(auth().users[0]);
    expect(names(auth().users)).toEqual(["Bob", "Carol"]);
  });

  it("changes nothing when the request cannot be sent", async () => {
    bridge.http[LOGOUT_URL] = { error: "offline" };
    await expect(auth().logout(auth().users[0])).rejects.toBe("offline");
    expect(names(auth().users)).toEqual(["Alice", "Bob", "Carol"]);
    expect(site.credentials.has("Alice")).toBe(true);
    expect(bridge.stored.user).toEqual({ all: [A, B, C], current: B });
  });

  it("removing the last account leaves none current", async () => {
    await started([A], A);
    await auth().logout(auth().user!);
    expect(auth().user).toBeUndefined();
    expect(bridge.stored.user).toEqual({ all: [] });
  });
});

describe("switch", () => {
  beforeEach(async () => {
    signedIn(A, true);
    signedIn(B, true);
    signedIn(C, false);
    await started([A, B, C], A);
  });

  it("makes an accepted account current and stores it", async () => {
    const bob = auth().users[1];
    await auth().switch(bob);
    expect(auth().user).toBe(bob);
    expect(bridge.stored.user).toEqual({ all: [A, B, C], current: B });
    expect(notified()).toEqual([]);
  });

  it("a refused account leaves none current and the file unchanged", async () => {
    await auth().switch(auth().users[2]);
    expect(notified()).toEqual([AUTH_TEXTS.switchRefused]);
    expect(auth().user).toBeUndefined();
    expect(names(auth().users)).toEqual(["Alice", "Bob", "Carol"]);
    expect(bridge.stored.user).toEqual({ all: [A, B, C], current: A });
  });

  it("changes nothing when the verification cannot be sent", async () => {
    bridge.http[VERIFY_URL] = { error: "offline" };
    const alice = auth().user;
    await expect(auth().switch(auth().users[1])).rejects.toBe("offline");
    expect(auth().user).toBe(alice);
    expect(notified()).toEqual([]);
  });
});

describe("updateSkin", () => {
  const skin = () => new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], { type: "image/png" });

  it.each([
    [200, true, []],
    [400, false, [AUTH_TEXTS.skinRefused]],
    [500, false, [AUTH_TEXTS.skinRefused]],
  ])("status %i", async (status, accepted, notices) => {
    site.skinStatus = status;
    expect(await auth().updateSkin("secret-token", skin())).toBe(accepted);
    expect(notified()).toEqual(notices);
  });

  it("sends the token, then the image named skin.png, as a multipart form", async () => {
    await auth().updateSkin("secret-token", skin());
    const [upload] = site.uploads();
    expect(upload.method).toBe("POST");
    const type = new Map(upload.headers).get("content-type") ?? "";
    const boundary = /^multipart\/form-data; boundary=(.+)$/.exec(type)?.[1];
    expect(boundary).toBeTruthy();
    const parts = upload.body!.split(`--${boundary}`).slice(1, -1);
    expect(parts).toHaveLength(2);
    expect(parts[0]).toContain('name="access_token"');
    expect(parts[0]).toContain("secret-token");
    expect(parts[1]).toContain('name="skin"; filename="skin.png"');
    expect(parts[1]).toContain("Content-Type: image/png");
    expect(parts[1]).toContain("PNG");
  });

  it("sends nothing without a file", async () => {
    await expect(auth().updateSkin("secret-token", undefined)).rejects.toThrow();
    expect(bridge.requests).toEqual([]);
  });

  it("fails without a message when the request cannot be sent", async () => {
    bridge.http[SKIN_UPLOAD_URL] = { error: "offline" };
    await expect(auth().updateSkin("secret-token", skin())).rejects.toBe("offline");
    expect(notified()).toEqual([]);
  });
});
