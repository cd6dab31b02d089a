import { invoke } from "../bridge";

export type KnownDirectory = "appData" | "appLocalData" | "appLog" | "home" | "data" | (string & {});

export const resolveDirectory = (directory: KnownDirectory) => invoke<string>("path.resolve_directory", { directory });
export const join = (...paths: string[]) => invoke<string>("path.join", { paths });
export const dataDir = () => resolveDirectory("data");
