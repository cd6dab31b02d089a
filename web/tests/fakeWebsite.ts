// The product website's API and the credential store, answered inside the mock bridge.
import type { MockBridge, SentRequest } from "./mockBridge";
import { AUTHENTICATE_URL, LOGOUT_URL, SKIN_UPLOAD_URL, VERIFY_URL } from "../src/lib/websiteApi";

/** Stored accounts the tests sign in with. */
export const A = { email: "alice@example.org", username: "Alice" };
export const B = { email: "bob", username: "Bob" };
export const C = { email: "carol", username: "Carol" };

export interface WebsiteAccount {
  password: string;
  username: string;
}

export interface FakeWebsite {
  /** Sign-in names (emails) and what they map to; several may map to one user name. */
  logins: Record<string, WebsiteAccount>;
  /** Tokens the website accepts. */
  live: Set<string>;
  /** Credential store entries by user name. */
  credentials: Map<string, string>;
  /** Status of the next skin uploads. */
  skinStatus: number;
  issued: number;
  /** Gives `username` the credential `token`, which the website accepts when `live`. */
  holdToken(username: string, token: string, live: boolean): void;
  verified(): string[];
  loggedOut(): string[];
  uploads(): SentRequest[];
}

const tokenOf = (request: SentRequest) => (JSON.parse(request.body ?? "{}") as { access_token?: string }).access_token;

export function installWebsite(bridge: MockBridge): FakeWebsite {
  const site: FakeWebsite = {
    logins: {},
    live: new Set(),
    credentials: new Map(),
    skinStatus: 200,
    issued: 0,
    holdToken: (username, token, live) => {
      site.credentials.set(username, token);
      if (live) site.live.add(token);
    },
    verified: () => bridge.requests.filter((request) => request.url === VERIFY_URL).map(tokenOf) as string[],
    loggedOut: () => bridge.requests.filter((request) => request.url === LOGOUT_URL).map(tokenOf) as string[],
    uploads: () => bridge.requests.filter((request) => request.url === SKIN_UPLOAD_URL),
  };

  bridge.http[AUTHENTICATE_URL] = (request) => {
    const { email, password } = JSON.parse(request.body ?? "{}") as { email: string; password: string };
    if (email === "broken") return { status: 500, statusText: "Internal Server Error", body: "<html>oops</html>" };
    const login = site.logins[email];
    if (!login || login.password !== password) return { status: 401, body: { reason: "invalid_credentials" } };
    const access_token = `token-${login.username}-${++site.issued}`;
    site.live.add(access_token);
    return { status: 200, body: { access_token, username: login.username } };
  };
  bridge.http[VERIFY_URL] = (request) => ({ status: site.live.has(tokenOf(request) ?? "") ? 200 : 401, body: "" });
  bridge.http[LOGOUT_URL] = (request) => {
    site.live.delete(tokenOf(request) ?? "");
    return { status: 200, body: "" };
  };
  bridge.http[SKIN_UPLOAD_URL] = () => ({ status: site.skinStatus, body: "" });

  bridge.handlers.credential_get = ({ username }) => site.credentials.get(username as string) ?? null;
  bridge.handlers.credential_set = ({ username, token }) => {
    site.credentials.set(username as string, token as string);
    return null;
  };
  bridge.handlers.credential_delete = ({ username }) => {
    site.credentials.delete(username as string);
    return null;
  };
  return site;
}
