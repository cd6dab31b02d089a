import { invoke } from "../bridge";

/** Installs and starts the game; resolves once it has started. */
export const launch = (cfg: unknown) => invoke<null>("launch", { cfg });
