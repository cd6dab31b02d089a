// The accounts as kept under the key "user" of the settings file: email and user name only.
import { readStored, writeStored } from "./storage";
import { isRecord, objectsOf } from "../lib/outsideValues";
import { isTextWithin } from "../lib/textLimits";

export const USER_KEY = "user";

export interface StoredAccount {
  email: string;
  username: string;
}

/** The value under "user"; `current` is absent when no account is current. */
export interface UserData {
  all: StoredAccount[];
  current?: StoredAccount;
}

/** A stored account as read: files of older versions still carry the token. */
export interface ReadAccount extends StoredAccount {
  access_token?: string;
}

export interface ReadUserData {
  all: ReadAccount[];
  current?: ReadAccount;
}

/** A stored account; one whose user name is over its limit (kept by an older version) is not read. */
function readAccount(value: unknown): ReadAccount | undefined {
  if (!isRecord(value) || typeof value.email !== "string" || !isTextWithin(value.username, "userName")) return undefined;
  const account: ReadAccount = { email: value.email, username: value.username };
  if ("access_token" in value) account.access_token = isTextWithin(value.access_token, "token") ? value.access_token : "";
  return account;
}

/** The stored form of an account: exactly `email`, then `username`. */
export const storedAccount = ({ email, username }: StoredAccount): StoredAccount => ({ email, username });

export function storedUserData(all: StoredAccount[], current?: StoredAccount): UserData {
  const data: UserData = { all: all.map(storedAccount) };
  if (current) data.current = storedAccount(current);
  return data;
}

/** The stored value, or undefined when the key is absent (or the file is not loaded). */
export async function readUserData(): Promise<ReadUserData | undefined> {
  const value = await readStored<unknown>(USER_KEY);
  if (value === undefined) return undefined;
  const all = isRecord(value) ? objectsOf(value.all) : [];
  const current = isRecord(value) ? readAccount(value.current) : undefined;
  return { all: all.map(readAccount).filter((account) => account !== undefined), ...(current ? { current } : {}) };
}

export const writeUserData = (data: UserData) => writeStored(USER_KEY, data);
