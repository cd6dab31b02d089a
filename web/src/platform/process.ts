import { invoke } from "../bridge";

/** Replaces the running program by a new start of it; never answers. */
export const restart = () => invoke<never>("process.restart");
