// Website accounts. Placeholder: no stored accounts until the accounts layer fills it in.
import { create } from "zustand";

export interface Account {
  email: string;
  access_token?: string;
  username: string;
}

interface AuthState {
  users: Account[];
  user?: Account;
  init(): Promise<void>;
}

export const AuthStore = create<AuthState>(() => ({
  users: [],
  user: undefined,
  init: async () => {},
}));
