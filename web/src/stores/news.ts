import { create } from "zustand";
import { fetch } from "../platform/http";
import { NEWS_URL } from "../lib/launcherUrls";
import { notify } from "./notification";
import { newsTextsLimited } from "./remoteTexts";
import type { NewsItem } from "./remoteConfigTypes";

export type { NewsItem } from "./remoteConfigTypes";

export const NEWS_FETCH_FAILED = "Could not fetch news.";

interface NewsState {
  newses: NewsItem[];
  fetch(): Promise<void>;
}

export const NewsStore = create<NewsState>((set) => ({
  newses: [],
  fetch: async () => {
    const answer = await fetch(NEWS_URL, { method: "GET" });
    if (!answer.ok) {
      notify(NEWS_FETCH_FAILED);
      return;
    }
    const document: unknown = await answer.json();
    // Only a list replaces the news; null, false and the like keep what is shown.
    if (Array.isArray(document)) set({ newses: newsTextsLimited(document) as NewsItem[] });
  },
}));
