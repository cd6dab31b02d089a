import { invoke } from "../bridge";

export const start = (clientId: string) => invoke<null>("discord.start", { clientId });
export const stop = () => invoke<null>("discord.stop");
export const isRunning = () => invoke<boolean>("discord.is_running");
/** `activity` is the activity's JSON text. */
export const setActivity = (activity: string) => invoke<null>("discord.set_activity", { activity });
export const clearActivity = () => invoke<null>("discord.clear_activity");
