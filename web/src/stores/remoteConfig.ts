import { create } from "zustand";
import { fetch } from "../platform/http";
import { CONFIG_URL } from "../lib/launcherUrls";
import { isRecord, objectsOf } from "../lib/outsideValues";
import { configTextsLimited } from "./remoteTexts";
import type { AboutInfo, RemoteConfig, ServerEntry } from "./remoteConfigTypes";

export type * from "./remoteConfigTypes";

export const CONFIG_FETCH_FAILED = "Could not fetch the data";

interface RemoteConfigState {
  /** The document as fetched, kept whole so that none of its keys can replace the store's own. */
  config: RemoteConfig;
  init(): Promise<void>;
}

export const RemoteConfigStore = create<RemoteConfigState>((set, get) => ({
  config: {},
  init: async () => {
    const answer = await fetch(CONFIG_URL, { method: "GET" });
    if (!answer.ok) throw new Error(CONFIG_FETCH_FAILED);
    const document: unknown = await answer.json();
    if (!isRecord(document)) return;
    const config: RemoteConfig = Object.create(null);
    for (const key of Object.keys(get().config)) config[key] = get().config[key];
    const limited = configTextsLimited(document);
    for (const key of Object.keys(limited)) config[key] = limited[key];
    set({ config });
  },
}));

/** The configuration's servers that are objects; anything but an array counts as none. */
export const serversOf = (config: RemoteConfig): ServerEntry[] => objectsOf<ServerEntry>(config.servers);

/** The configuration's about texts; anything but an object counts as none. */
export const aboutOf = (config: RemoteConfig): AboutInfo | undefined =>
  isRecord(config.about) ? config.about : undefined;
