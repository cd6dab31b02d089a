import { beforeEach, describe, expect, it } from "vitest";
import { installMockBridge } from "../../tests/mockBridge";
import { NEWS_URL } from "../lib/launcherUrls";
import { NewsStore, type NewsItem } from "./news";
import { NotificationStore } from "./notification";
import { notified } from "../../tests/notified";

const kept: NewsItem[] = [{ title: "Old", lore: "", image: "", link: "" }];
const fresh: NewsItem[] = [{ title: "New", lore: "Texte", image: "https://example.org/a.webp", link: "https://example.org" }];


describe("NewsStore.fetch", () => {
  beforeEach(() => {
    NewsStore.setState({ newses: kept });
    NotificationStore.setState({ notis: [] });
  });

  it.each([
    ["a list", 200, fresh, fresh, []],
    ["an empty list", 200, [], [], []],
    ["null", 200, null, kept, []],
    ["false", 200, false, kept, []],
    ["0", 200, 0, kept, []],
    ["an empty string", 200, "", kept, []],
    ["an object", 200, { title: "x" }, kept, []],
    ["a text", 200, "news", kept, []],
    ["status 404", 404, fresh, kept, ["Could not fetch news."]],
    ["status 500", 500, fresh, kept, ["Could not fetch news."]],
  ])("%s (status %i)", async (_, status, body, newses, notifications) => {
    const bridge = installMockBridge();
    bridge.http[NEWS_URL] = { status, body: JSON.stringify(body) };
    await NewsStore.getState().fetch();
    expect(NewsStore.getState().newses).toEqual(newses);
    expect(notified()).toEqual(notifications);
    expect(bridge.requests).toEqual([{ method: "GET", url: NEWS_URL, headers: [], body: null }]);
  });

  it.each([
    ["cannot be sent", { error: "url not allowed on the configured scope: x" }, "url not allowed on the configured scope: x"],
    ["is not JSON", { status: 200, body: "<html>" }, SyntaxError],
  ])("fails when the request %s", async (_, route, failure) => {
    const bridge = installMockBridge();
    bridge.http[NEWS_URL] = route;
    const fetching = NewsStore.getState().fetch();
    if (typeof failure === "string") await expect(fetching).rejects.toBe(failure);
    else await expect(fetching).rejects.toThrow(failure);
    expect(NewsStore.getState().newses).toBe(kept);
  });
});
