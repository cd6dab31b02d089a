import { invoke } from "../bridge";

type Level = "info" | "error";

const write = (level: Level, message: string) => invoke<null>("log.write", { level, message });

export const info = (message: string) => write("info", message);
export const error = (message: string) => write("error", message);
