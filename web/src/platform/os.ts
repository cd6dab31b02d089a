import { invoke } from "../bridge";

export const platform = () => invoke<string>("os.platform");
export const family = () => invoke<string>("os.family");
export const arch = () => invoke<string>("os.arch");
export const version = () => invoke<string>("os.version");
export const type = () => invoke<string>("os.type");
export const locale = () => invoke<string>("os.locale");
