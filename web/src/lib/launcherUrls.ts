// The launcher server's documents.
export const CONFIG_URL = `${LAUNCHER_URL}/BrinmoorLauncherV2/config.json`;
export const NEWS_URL = `${LAUNCHER_URL}/BrinmoorLauncherV2/news.json`;
