import { create } from "zustand";
import { fetch } from "../platform/http";
import { CONFIG_URL } from "../lib/launcherUrls";
import type { AboutInfo, RemoteConfig, ServerEntry } from "./remoteConfigTypes";

export type * from "./remoteConfigTypes";

export const CONFIG_FETCH_FAILED = "Could not fetch the data";

interface RemoteConfigState {
  /** The document as fetched, kept whole so that none of its keys can replace the store's own. */
  config: RemoteConfig;
  init(): Promise<void>;
}

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export const RemoteConfigStore = create<RemoteConfigState>((set, get) => ({
  config: {},
  init: async () => {
    const answer = await fetch(CONFIG_URL, { method: "GET" });
    if (!answer.ok) throw new Error(CONFIG_FETCH_FAILED);
    const document: unknown = await answer.json();
    if (!isPlainObject(document)) return;
    const config: RemoteConfig = Object.create(null);
    for (const key of Object.keys(get().config)) config[key] = get().config[key];
    for (const key of Object.keys(document)) config[key] = document[key];
    set({ config });
  },
}));

/** The configuration's servers; anything but an array counts as none. */
export const serversOf = (config: RemoteConfig): ServerEntry[] => (Array.isArray(config.servers) ? config.servers : []);

/** The configuration's about texts; anything but an object counts as none. */
export const aboutOf = (config: RemoteConfig): AboutInfo | undefined =>
  typeof config.about === "object" && config.about !== null ? config.about : undefined;
