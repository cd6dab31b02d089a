// Which server the page shows: the stored selection, else the first one listed.
import type { ServerEntry } from "../../stores/remoteConfigTypes";
import { OptionsStore } from "../../stores/options";
import { toConsole } from "../../lib/toConsole";

export function selectedProfile(servers: ServerEntry[], selectedServer: string | undefined): string | undefined {
  return selectedServer ?? servers[0]?.profile;
}

/** The listed server of the selected profile; none when the list no longer holds it. */
export function selectedServerOf(servers: ServerEntry[], selectedServer: string | undefined): ServerEntry | undefined {
  const profile = selectedProfile(servers, selectedServer);
  return profile === undefined ? undefined : servers.find((server) => server.profile === profile);
}

/** Stores `server` as the selection (not awaited). */
export function storeSelection(server: ServerEntry): void {
  void OptionsStore.getState()
    .set({ selectedServer: server.profile })
    .catch(toConsole);
}
