import { invoke } from "../bridge";
import type { MinecraftConfig, RemoteOptionalMod } from "../stores/remoteConfigTypes";

/**
 * The launch request, the `cfg` of the launch command, keys in the order the page sends them.
 * The back end needs every key: one the page has no value for is left out, and the back end
 * refuses the request naming it.
 */
export interface LaunchConfig {
  username?: string;
  title?: string;
  profile: string;
  version?: string;
  ip: string;
  port: number;
  directConnect?: boolean;
  /** The maximum heap in units of 512 MB. */
  memory: number;
  fullscreen: boolean;
  gameDir: string;
  /** The server's own object; the back end reads its version, loader and exclusions. */
  minecraft: MinecraftConfig;
  /** "minimize", "close" or "keep". */
  after: string;
  optionalMods: RemoteOptionalMod[];
}

/** Installs and starts the game; resolves once it has started. */
export const launch = (cfg: LaunchConfig) => invoke<null>("launch", { cfg });
