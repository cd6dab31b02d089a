import { invoke } from "../bridge";

export const getToken = (username: string) => invoke<string | null>("credential_get", { username });
export const setToken = (username: string, token: string) => invoke<null>("credential_set", { username, token });
export const deleteToken = (username: string) => invoke<null>("credential_delete", { username });
