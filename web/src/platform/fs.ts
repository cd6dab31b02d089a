import { invoke } from "../bridge";
import { base64ToBytes } from "../lib/base64";

/** Reads a file that the user picked in the open dialog. */
export const readFile = async (path: string) => base64ToBytes(await invoke<string>("fs.read_file", { path }));
