// The launcher server's configuration document, `config.json`.

export interface DiscordRpcConfig {
  clientId?: string;
  stateText?: string;
  largeImage?: string;
  largeText?: string;
  details?: string;
}

export interface RemoteOptionalMod {
  fileName: string;
  name: string;
  default?: boolean;
  /** Written by the server page from the user's choices. */
  enabled?: boolean;
}

export interface MinecraftConfig {
  version: string;
  loader: { type: string; version: string };
  exclude: string[];
  optionalMods?: RemoteOptionalMod[];
  [key: string]: unknown;
}

export interface ServerEntry {
  icon?: string;
  title?: string;
  profile: string;
  description?: string;
  version?: string;
  serverName?: string;
  ip: string;
  port: number;
  directConnect?: boolean;
  minecraft: MinecraftConfig;
  videoUrl?: string;
}

export interface AboutInfo {
  title?: string;
  description?: string;
}

export interface RemoteConfig {
  discordRpc?: DiscordRpcConfig;
  servers?: ServerEntry[];
  about?: AboutInfo;
  website?: string;
  version?: string;
  notes?: string;
  pub_date?: string;
  platforms?: Record<string, { signature: string; url: string }>;
  [key: string]: unknown;
}

export interface NewsItem {
  image: string;
  link: string;
  lore: string;
  title: string;
}
