// The texts of the launcher server's two documents, limited as the documents are read.
import { isRecord } from "../lib/outsideValues";
import { withLimitedTexts, type TextKind } from "../lib/textLimits";

type Json = Record<string, unknown>;
type TextFields = Record<string, TextKind>;

const CONFIG_TEXTS: TextFields = { website: "address" };
const SERVER_TEXTS: TextFields = { title: "title", description: "description", icon: "address", videoUrl: "address" };
const MOD_TEXTS: TextFields = { name: "title" };
const ABOUT_TEXTS: TextFields = { title: "title", description: "description" };
const DISCORD_TEXTS: TextFields = { stateText: "title", details: "title", largeText: "title" };
const NEWS_TEXTS: TextFields = { title: "title", lore: "description", link: "address", image: "address" };

/** A list with the texts of its objects limited; its other entries, and anything but a list, as they are. */
const eachLimited = (list: unknown, fields: TextFields, inner: (entry: Json) => Json = (entry) => entry) =>
  Array.isArray(list) ? list.map((entry: unknown) => (isRecord(entry) ? inner(withLimitedTexts(entry, fields)) : entry)) : list;

/** An object member with its texts limited, when it is an object. */
const memberLimited = (value: unknown, fields: TextFields) => (isRecord(value) ? withLimitedTexts(value, fields) : value);

function serverLimited(server: Json): Json {
  const { minecraft } = server;
  if (!isRecord(minecraft) || !Array.isArray(minecraft.optionalMods)) return server;
  return { ...server, minecraft: { ...minecraft, optionalMods: eachLimited(minecraft.optionalMods, MOD_TEXTS) } };
}

// The members of `config.json` that hold texts, each with how it is limited.
const CONFIG_MEMBERS: Record<string, (value: unknown) => unknown> = {
  servers: (servers) => eachLimited(servers, SERVER_TEXTS, serverLimited),
  about: (about) => memberLimited(about, ABOUT_TEXTS),
  discordRpc: (activity) => memberLimited(activity, DISCORD_TEXTS),
};

/** `config.json` with its shown texts and addresses limited; every other key as it is. */
export function configTextsLimited(document: Json): Json {
  const config = withLimitedTexts(document, CONFIG_TEXTS);
  for (const [key, limit] of Object.entries(CONFIG_MEMBERS)) {
    if (Object.hasOwn(config, key)) config[key] = limit(config[key]);
  }
  return config;
}

/** `news.json` with the texts and addresses of its items limited. */
export const newsTextsLimited = (document: unknown[]) => eachLimited(document, NEWS_TEXTS) as unknown[];
