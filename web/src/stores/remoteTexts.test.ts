// The launcher server's documents with texts far longer than any real one: the stores keep shown
// texts cut to their limit and leave out addresses over theirs.
import { describe, expect, it } from "vitest";
import { installMockBridge } from "../../tests/mockBridge";
import { configDocument, newsDocument } from "../../tests/fixtures";
import { CONFIG_URL, NEWS_URL } from "../lib/launcherUrls";
import { TEXT_LIMITS } from "../lib/textLimits";
import { NewsStore } from "./news";
import { RemoteConfigStore } from "./remoteConfig";

type Json = Record<string, unknown>;

const LONG = "x".repeat(1_000_000);

type Documents = { config: Json; news: Json[] };

const server = (config: Json) => (config.servers as Json[])[0];
const firstMod = (config: Json) => ((server(config).minecraft as Json).optionalMods as Json[])[0];
const config = () => RemoteConfigStore.getState().config as Json;

/** Each object of the documents that holds texts: where it lies in a fresh document, and in the stores. */
const HOLDERS: Record<string, { sent(documents: Documents): Json; held(): Json }> = {
  "the configuration's": { sent: (d) => d.config, held: config },
  "a server's": { sent: (d) => server(d.config), held: () => server(config()) },
  "an optional mod's": { sent: (d) => firstMod(d.config), held: () => firstMod(config()) },
  "about's": { sent: (d) => d.config.about as Json, held: () => config().about as Json },
  "the Discord activity's": { sent: (d) => d.config.discordRpc as Json, held: () => config().discordRpc as Json },
  "a news item's": { sent: (d) => d.news[0], held: () => NewsStore.getState().newses[0] as unknown as Json },
};

// What the store holds of a text too long: the text cut to this length, or no field at all.
const CASES: [holder: string, field: string, kept: number | "absent"][] = [
  ["the configuration's", "website", "absent"],
  ["a server's", "title", TEXT_LIMITS.title],
  ["a server's", "description", TEXT_LIMITS.description],
  ["a server's", "icon", "absent"],
  ["a server's", "videoUrl", "absent"],
  ["an optional mod's", "name", TEXT_LIMITS.title],
  ["about's", "title", TEXT_LIMITS.title],
  ["about's", "description", TEXT_LIMITS.description],
  ["the Discord activity's", "details", TEXT_LIMITS.title],
  ["a news item's", "title", TEXT_LIMITS.title],
  ["a news item's", "lore", TEXT_LIMITS.description],
  ["a news item's", "link", "absent"],
  ["a news item's", "image", "absent"],
];

const freshDocuments = (): Documents => ({ config: configDocument() as Json, news: newsDocument() as unknown as Json[] });

async function read(documents: Documents) {
  const bridge = installMockBridge();
  bridge.http[CONFIG_URL] = { body: documents.config };
  bridge.http[NEWS_URL] = { body: documents.news };
  RemoteConfigStore.setState({ config: {} });
  await RemoteConfigStore.getState().init();
  await NewsStore.getState().fetch();
}

describe("texts of a million characters in the launcher server's documents", () => {
  it.each(CASES)("%s %s is kept as %s", async (holder, field, kept) => {
    const documents = freshDocuments();
    const { sent, held } = HOLDERS[holder];
    sent(documents)[field] = LONG;
    await read(documents);
    if (kept === "absent") expect(held()).not.toHaveProperty(field);
    else expect(held()[field]).toBe(LONG.slice(0, kept));
    // The rest of the object is as it was sent.
    const { [field]: _sentText, ...sentRest } = sent(documents);
    const { [field]: _heldText, ...heldRest } = held();
    expect(heldRest).toEqual(sentRest);
  });

  it("texts within their limits are kept whole, and a cut never splits a character", async () => {
    const documents = freshDocuments();
    server(documents.config).title = "t".repeat(TEXT_LIMITS.title);
    server(documents.config).description = `${"d".repeat(TEXT_LIMITS.description - 1)}😀`;
    await read(documents);
    expect(server(config()).title).toBe("t".repeat(TEXT_LIMITS.title));
    expect(server(config()).description).toBe("d".repeat(TEXT_LIMITS.description - 1));
    expect(HOLDERS["a news item's"].held()).toEqual(newsDocument()[0]);
  });
});
