// Website accounts: the accounts signed in on this machine and the current one. The settings
// file keeps each account's email and user name; its token lives in the credential store.
import { create } from "zustand";
import { errorText } from "../bridge";
import * as credentials from "../platform/credentials";
import * as log from "../platform/log";
import * as website from "../lib/websiteApi";
import { notify } from "./notification";
import { isStorageLoaded } from "./storage";
import { readUserData, storedUserData, writeUserData, type ReadUserData, type StoredAccount } from "./userData";

export type { UserData } from "./userData";

export interface Account {
  email: string;
  access_token?: string;
  username: string;
}

export const AUTH_TEXTS = {
  loadFailed: "Error while loading user data. Please try again or contact support.",
  anotherSelected: "Another account is selected because current account is expired or changed.",
  currentExpired: "Current account is expired or changed. Please login again.",
  invalidCredentials: "Invalid credentials",
  authenticationError: "Authentication error. Please try again or contact support.",
  switchRefused: "This account is expired or banned. Please login with another account.",
  skinRefused: "Error while updating skin. Please try again or contact support.",
  websiteUnreachable: "Could not reach the website. Please check your connection and try again.",
  saveFailed: "Could not save the account. Please try again or contact support.",
} as const;

interface Accounts {
  users: Account[];
  user?: Account;
}

interface AuthState extends Accounts {
  /** The e-mail of the current account that the start-up has just found expired, for the sign-in form. */
  expiredEmail?: string;
  init(): Promise<void>;
  verifyUser(account: Account): Promise<boolean>;
  findValidUser(accounts: Account[]): Promise<Account | undefined>;
  login(credentials: { email: string; password: string }): Promise<boolean>;
  logout(account: Account): Promise<void>;
  switch(account: Account): Promise<void>;
  /** True when the website accepted the skin. */
  updateSkin(accessToken: string, file?: Blob): Promise<boolean>;
}

// Until the accounts have been loaded once, operations build on the settings file rather than
// on the (empty) state, so a failed start-up followed by a sign-in loses no stored account.
let loaded = false;

const withToken = ({ email, username }: StoredAccount, token: string | null | undefined): Account =>
  token ? { email, access_token: token, username } : { email, username };

const sameAccount = (one: StoredAccount, other: StoredAccount) => one.email === other.email && one.username === other.username;

/** The stored accounts with the tokens of the credential store. */
async function withTokens(stored: ReadUserData): Promise<Accounts> {
  const tokens = new Map<string, string | null>();
  const tokenOf = async (username: string) => {
    if (!tokens.has(username)) tokens.set(username, await credentials.getToken(username));
    return tokens.get(username);
  };
  const users: Account[] = [];
  for (const account of stored.all) users.push(withToken(account, await tokenOf(account.username)));
  const current = stored.current;
  if (!current) return { users };
  // A current account the list does not hold is dropped, as a removed current account is: the
  // first account of the list becomes current.
  return { users, user: users.find((account) => sameAccount(account, current)) ?? users[0] };
}

/** The stored current account when the stored list does not hold it. */
const unlistedCurrent = (stored: ReadUserData | undefined): StoredAccount[] => {
  const current = stored?.current;
  return current && !stored.all.some((account) => sameAccount(account, current)) ? [current] : [];
};

/** Moves tokens kept in the file by older versions into the credential store, then drops them from the file. */
async function moveStoredTokens(stored: ReadUserData): Promise<ReadUserData> {
  const carrying = [...stored.all, ...(stored.current ? [stored.current] : [])].filter(
    (account) => account.access_token !== undefined,
  );
  if (carrying.length === 0) return stored;
  for (const { username, access_token } of carrying) {
    if (access_token) await credentials.setToken(username, access_token);
  }
  const cleaned = storedUserData(stored.all, stored.current);
  await writeUserData(cleaned);
  return cleaned;
}

/** A failure that the player has been shown already. */
class ShownFailure extends Error {}

/** Files a new token; when the credential store refuses it, the player is shown the store's text. */
async function keepToken(username: string, token: string): Promise<void> {
  try {
    await credentials.setToken(username, token);
  } catch (failure) {
    notify(errorText(failure));
    throw new ShownFailure(errorText(failure));
  }
}

/** Deletes the credential entries of the accounts that left the list. */
async function forgetTokens(before: StoredAccount[], after: StoredAccount[]): Promise<void> {
  const staying = new Set(after.map((account) => account.username));
  const leaving = new Set(before.map((account) => account.username).filter((username) => !staying.has(username)));
  for (const username of leaving) {
    try {
      await credentials.deleteToken(username);
    } catch (failure) {
      void log.error(`Could not delete the stored token of ${username}: ${errorText(failure)}`);
    }
  }
}

/** The accounts of a stored value (none when it is absent), older tokens moved first. */
async function accountsOf(stored: ReadUserData | undefined): Promise<Accounts> {
  return stored ? withTokens(await moveStoredTokens(stored)) : { users: [] };
}

const readAccounts = async () => accountsOf(await readUserData());

export const AuthStore = create<AuthState>((set, get) => {
  /** The accounts an operation builds on, taken when its request has completed. */
  const baseAccounts = async (): Promise<Accounts> =>
    loaded || !isStorageLoaded() ? { users: get().users, user: get().user } : readAccounts();

  return {
    users: [],
    user: undefined,
    expiredEmail: undefined,

    init: async () => {
      try {
        const stored = await readUserData();
        if (!stored) await writeUserData(storedUserData([]));
        let { users, user } = await accountsOf(stored);
        const before: StoredAccount[] = [...users, ...unlistedCurrent(stored)];
        let notice: string | undefined;
        let expiredEmail: string | undefined;
        if (user && !(await get().verifyUser(user))) {
          const refused = user;
          const candidates = users.filter((account) => account.username !== refused.username);
          const found = await get().findValidUser(candidates);
          if (found) {
            notice = AUTH_TEXTS.anotherSelected;
            user = found;
            users = candidates;
          } else {
            notice = AUTH_TEXTS.currentExpired;
            expiredEmail = refused.email;
            user = undefined;
          }
        }
        await writeUserData(storedUserData(users, user));
        set({ users, user, expiredEmail });
        loaded = true;
        if (notice) notify(notice);
        await forgetTokens(before, users);
      } catch (failure) {
        void log.error(errorText(failure));
        notify(AUTH_TEXTS.loadFailed);
      }
    },

    verifyUser: async (account) => (account.access_token ? website.verify(account.access_token) : false),

    findValidUser: async (accounts) => {
      for (const account of accounts) {
        if (await get().verifyUser(account)) return account;
      }
      return undefined;
    },

    login: async ({ email, password }) => {
      let answer: website.AuthenticateAnswer;
      try {
        answer = await website.authenticate(email, password);
      } catch (failure) {
        void log.error(`Sign-in failed: the website could not be reached: ${errorText(failure)}`);
        notify(AUTH_TEXTS.websiteUnreachable);
        return false;
      }
      if (answer.status === "refused") {
        if (answer.reason === "invalid_credentials") {
          notify(AUTH_TEXTS.invalidCredentials);
          return false;
        }
        void log.error(`Sign-in refused by the website: status ${answer.httpStatus}, reason ${answer.reason ?? "none given"}`);
        notify(AUTH_TEXTS.authenticationError);
        return false;
      }
      if (answer.status === "malformed") {
        void log.error("Sign-in failed: the website's answer holds no usable token and user name");
        notify(AUTH_TEXTS.authenticationError);
        return false;
      }

      const { access_token, username } = answer.account;
      const account: Account = { email, access_token, username };
      try {
        const before = await baseAccounts();
        const users = [...before.users.filter((other) => other.email !== email), account];
        const persisted = isStorageLoaded();
        // The new token first: the account it replaces may have the same user name.
        if (persisted) {
          await keepToken(username, access_token);
          await writeUserData(storedUserData(users, account));
        }
        set({ users, user: account, expiredEmail: undefined });
        if (persisted) await forgetTokens(before.users, users);
        return true;
      } catch (failure) {
        void log.error(`Could not save the signed-in account ${username}: ${errorText(failure)}`);
        if (!(failure instanceof ShownFailure)) notify(AUTH_TEXTS.saveFailed);
        return false;
      }
    },

    logout: async (account) => {
      await website.logout(account.access_token ?? "");
      const before = await baseAccounts();
      const users = before.users.filter((other) => other.username !== account.username);
      const user = before.user?.username === account.username ? users[0] : before.user;
      const persisted = isStorageLoaded();
      if (persisted) await writeUserData(storedUserData(users, user));
      set({ users, user });
      if (persisted) await forgetTokens([account], users);
    },

    switch: async (account) => {
      if (!(await get().verifyUser(account))) {
        notify(AUTH_TEXTS.switchRefused);
        set({ user: undefined });
        return;
      }
      const { users } = await baseAccounts();
      if (isStorageLoaded()) await writeUserData(storedUserData(users, account));
      set({ users, user: account });
    },

    updateSkin: async (accessToken, file) => {
      if (!file) throw new Error("No skin file was given");
      const accepted = await website.uploadSkin(accessToken, file);
      if (!accepted) notify(AUTH_TEXTS.skinRefused);
      return accepted;
    },
  };
});

/** Back to the state of a fresh page (tests). */
export function resetAuthStore(): void {
  loaded = false;
  AuthStore.setState({ users: [], user: undefined, expiredEmail: undefined });
}

