// The product website's API, reached through the back end's HTTP client.
import { requestJson } from "./requestJson";
import { fetch } from "../platform/http";
import { isTextWithin, type TextKind } from "./textLimits";

export const AUTHENTICATE_URL = `${API_URL}/auth/authenticate`;
export const VERIFY_URL = `${API_URL}/auth/verify`;
export const LOGOUT_URL = `${API_URL}/auth/logout`;
export const SKIN_UPLOAD_URL = `${API_URL}/skin-api/skins`;

/** The website's sign-up page: "/user/register" on the host of the API. */
export const REGISTER_URL = new URL("/user/register", API_URL).href;

/** The player name shown when no account is current. */
export const DEFAULT_PLAYER = "MHF_Steve";

export const skinTextureUrl = (username: string) =>
  `${API_URL}/skin-api/skins/${encodeURIComponent(username || DEFAULT_PLAYER)}.png`;

export const faceUrl = (username: string) => `${API_URL}/skin-api/avatars/face/${encodeURIComponent(username)}`;

export interface Authenticated {
  access_token: string;
  username: string;
}

export type AuthenticateAnswer =
  | { status: "accepted"; account: Authenticated }
  | { status: "malformed" }
  | { status: "refused"; httpStatus: number; reason?: string };

/** A non-empty text within its limit: a longer name or token makes the answer malformed. */
const isText = (value: unknown, kind: TextKind): value is string => isTextWithin(value, kind) && value !== "";

export async function authenticate(email: string, password: string): Promise<AuthenticateAnswer> {
  const { data, request } = await requestJson<Record<string, unknown>>(AUTHENTICATE_URL, "POST", { email, password });
  if (request.status !== 200) {
    const reason = data && typeof data === "object" ? data.reason : undefined;
    // The reason goes to the log: a longer text is none.
    return { status: "refused", httpStatus: request.status, reason: isTextWithin(reason, "title") ? reason : undefined };
  }
  if (!data || typeof data !== "object" || !isText(data.access_token, "token") || !isText(data.username, "userName")) return { status: "malformed" };
  return { status: "accepted", account: { access_token: data.access_token, username: data.username } };
}

/** True when the website accepts the token. */
export async function verify(accessToken: string): Promise<boolean> {
  const { request } = await requestJson(VERIFY_URL, "POST", { access_token: accessToken });
  return request.status === 200;
}

export async function logout(accessToken: string): Promise<void> {
  await requestJson(LOGOUT_URL, "POST", { access_token: accessToken });
}

/** Sends a skin image; true when the website accepted it. */
export async function uploadSkin(accessToken: string, skin: Blob): Promise<boolean> {
  const form = new FormData();
  form.append("access_token", accessToken);
  form.append("skin", skin, "skin.png");
  const answer = await fetch(SKIN_UPLOAD_URL, { method: "POST", body: form });
  return answer.status === 200;
}
