import { invoke } from "../bridge";

export const openUrl = (url: string) => invoke<null>("opener.open_url", { url });
