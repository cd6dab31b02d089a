// A server's optional mods with the user's choices applied, and switching one of them.
import type { RemoteOptionalMod, ServerEntry } from "../../stores/remoteConfigTypes";
import { OptionsStore, type OptionalModChoice } from "../../stores/options";
import { toConsole } from "../../lib/toConsole";
import { objectsOf } from "../../lib/outsideValues";

/** The server's optional mods, each with `enabled`: the stored choice for it, else its default. */
export function resolveOptionalMods(server: ServerEntry | undefined, choices: OptionalModChoice[]): RemoteOptionalMod[] {
  if (!server) return [];
  const stored = objectsOf<OptionalModChoice>(choices);
  return objectsOf<RemoteOptionalMod>(server.minecraft?.optionalMods).map((mod) => {
    const choice = stored.find((candidate) => candidate.fileName === mod.fileName && candidate.profile === server.profile);
    return { ...mod, enabled: choice ? choice.enabled : mod.default };
  });
}

/** The choices after switching `mod`: the server's mods in their order, then other servers' choices. */
export function choicesAfterToggle(
  server: ServerEntry,
  mods: RemoteOptionalMod[],
  mod: RemoteOptionalMod,
  choices: OptionalModChoice[],
): OptionalModChoice[] {
  const own = mods.map((candidate) => ({
    fileName: candidate.fileName,
    enabled: candidate.fileName === mod.fileName ? !candidate.enabled : (candidate.enabled as boolean),
    profile: server.profile,
  }));
  return [...own, ...objectsOf<OptionalModChoice>(choices).filter((choice) => choice.profile !== server.profile)];
}

/** Switches one optional mod of `server` and stores the server's choices (not awaited). */
export function toggleOptionalMod(server: ServerEntry | undefined, mod: RemoteOptionalMod): void {
  if (!server) return;
  const { optionalMods } = OptionsStore.getState();
  const mods = resolveOptionalMods(server, optionalMods);
  void OptionsStore.getState()
    .set({ optionalMods: choicesAfterToggle(server, mods, mod, optionalMods) })
    .catch(toConsole);
}
