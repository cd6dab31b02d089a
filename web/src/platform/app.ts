import { invoke } from "../bridge";

export const getName = () => invoke<string>("app.name");
export const getVersion = () => invoke<string>("app.version");
export const getShellVersion = () => invoke<string>("app.shell_version");
