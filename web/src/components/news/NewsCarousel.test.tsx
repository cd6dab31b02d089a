import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { NewsCarousel } from "./NewsCarousel";
import { missingPictureAddress } from "./NewsCard";
import { CARD_PITCH, dotCount, nextPage, pageAt } from "./paging";
import { NewsStore } from "../../stores/news";
import { NotificationStore } from "../../stores/notification";
import { NEWS_URL } from "../../lib/launcherUrls";
import { deferred, startPage } from "../../../tests/pageTestKit";
import { newsDocument } from "../../../tests/fixtures";

const items = (count: number) =>
  Array.from({ length: count }, (_, i) => ({ title: `N${i}`, lore: "", image: `https://news.example.org/${i}.webp`, link: "" }));

const dots = () => screen.queryAllByRole("button", { name: /^Page \d+$/ });
const currentDot = () => dots().find((dot) => dot.getAttribute("aria-current") === "true")?.getAttribute("aria-label");
const button = (name: string) => screen.queryByRole("button", { name });
const list = () => screen.getByTestId("news-list");

async function showCarousel(newses = newsDocument(), listWidth = 980) {
  const bridge = await startPage({ listWidth });
  act(() => NewsStore.setState({ newses }));
  render(<NewsCarousel />);
  return bridge;
}

/** The list scrolled to `offset` by the user, read back once it has settled. */
async function scrollTo(offset: number) {
  Object.defineProperty(list(), "scrollLeft", { value: offset, configurable: true });
  fireEvent.scroll(list());
  await act(() => new Promise((resolve) => setTimeout(resolve, 150)));
}

const lastScroll = () => vi.mocked(HTMLElement.prototype.scrollTo).mock.lastCall?.[0];

describe("paging", () => {
  it.each([
    [6, 980, 4],
    [10, 980, 8],
    [3, 980, 1],
    [2, 980, 0],
    [0, 980, 0],
    [6, 0, 7],
  ])("%i items in %i px give %i dots", (n, width, count) => expect(dotCount(n, width)).toBe(count));

  it.each([
    [0, 10, { arg: "geri" as const }, 0],
    [3, 10, { arg: "geri" as const }, 2],
    [4, 10, { arg: "ileri" as const }, 5],
    [5, 10, { arg: "ileri" as const }, 5],
    [6, 10, { arg: "ileri" as const }, 5],
    [2, 10, { index: 7, arg: "geri" as const }, 7],
  ])("from page %i of %i items, %j leads to page %i", (page, n, step, expected) => expect(nextPage(page, n, step)).toBe(expected));

  it("reads back every page it scrolls to, within the dots that exist", () => {
    for (let page = 0; page < 8; page++) expect(pageAt(page * CARD_PITCH, 8)).toBe(page);
    expect(pageAt(CARD_PITCH * 0.6, 8)).toBe(1);
    expect(pageAt(20 * CARD_PITCH, 8)).toBe(7);
    expect(pageAt(500, 0)).toBe(0);
  });
});

describe("NewsCarousel", () => {
  it("pages six cards in a 980 px row with four dots, previous and next as the page allows", async () => {
    await showCarousel();
    expect(screen.getAllByRole("article")).toHaveLength(6);
    expect(dots()).toHaveLength(4);
    expect(currentDot()).toBe("Page 1");
    expect(button("Précédent")).not.toBeInTheDocument();
    expect(button("Suivant")).toBeInTheDocument();

    fireEvent.click(button("Suivant")!);
    expect(currentDot()).toBe("Page 2");
    expect(button("Précédent")).toBeInTheDocument();
    expect(lastScroll()).toEqual({ left: CARD_PITCH, behavior: "smooth" });

    fireEvent.click(button("Suivant")!);
    fireEvent.click(button("Suivant")!);
    expect(currentDot()).toBe("Page 4");
    await waitFor(() => expect(button("Suivant")).not.toBeInTheDocument());
    expect(lastScroll()).toEqual({ left: 3 * CARD_PITCH, behavior: "smooth" });

    fireEvent.click(button("Précédent")!);
    expect(currentDot()).toBe("Page 3");
    fireEvent.click(dots()[0]);
    expect(currentDot()).toBe("Page 1");
    await waitFor(() => expect(button("Précédent")).not.toBeInTheDocument());
  });

  it("hides the dots above half the items and lets next lead at most to page 5 of ten", async () => {
    await showCarousel(items(10));
    expect(dots()).toHaveLength(6);
    await scrollTo(6 * CARD_PITCH);
    expect(button("Suivant")).toBeInTheDocument();
    fireEvent.click(button("Suivant")!);
    expect(currentDot()).toBe("Page 6");
    fireEvent.click(button("Suivant")!);
    expect(currentDot()).toBe("Page 6");
  });

  it("reads the page back from the scroll position with the same pitch it scrolls by", async () => {
    await showCarousel();
    await scrollTo(2 * CARD_PITCH + 40);
    expect(currentDot()).toBe("Page 3");
    await scrollTo(5000);
    expect(currentDot()).toBe("Page 4");
    expect(button("Suivant")).not.toBeInTheDocument();
  });

  it("reads no page back while its own scroll is on the way, and follows the player's scrolling", async () => {
    await showCarousel();
    fireEvent.click(button("Suivant")!);
    await scrollTo(40);
    expect(currentDot()).toBe("Page 2");
    await scrollTo(CARD_PITCH + 12);
    expect(currentDot()).toBe("Page 2");

    fireEvent.click(dots()[3]);
    await scrollTo(2 * CARD_PITCH);
    expect(currentDot()).toBe("Page 4");
    fireEvent.wheel(list());
    await scrollTo(2 * CARD_PITCH);
    expect(currentDot()).toBe("Page 3");
  });

  it.each([
    ["as many items as fit", 3, 1],
    ["fewer items", 2, 0],
  ])("shows no next button with %s", async (_, n, count) => {
    await showCarousel(items(n));
    expect(dots()).toHaveLength(count);
    expect(button("Suivant")).not.toBeInTheDocument();
  });

  it("says there is no news for an empty list, with only the refresh button", async () => {
    await showCarousel([]);
    expect(screen.getByText("Aucune nouvelle trouvée")).toBeInTheDocument();
    expect(dots()).toHaveLength(0);
    const group = button("Actualiser")!.parentElement!;
    expect(within(group).getAllByRole("button")).toHaveLength(1);
  });

  it("refreshes from page 0 under its spinner, then shows the new items", async () => {
    const bridge = await showCarousel();
    const gate = deferred();
    const send = bridge.handlers["http.fetch_send"];
    bridge.handlers["http.fetch_send"] = async (args) => {
      await gate.promise;
      return send(args);
    };
    bridge.http[NEWS_URL] = { body: items(2) };

    fireEvent.click(button("Suivant")!);
    fireEvent.click(button("Actualiser")!);
    expect(currentDot()).toBe("Page 1");
    expect(screen.getByText("Chargement des nouvelles...")).toBeInTheDocument();

    await act(async () => gate.resolve(undefined));
    await waitFor(() => expect(screen.queryByText("Chargement des nouvelles...")).not.toBeInTheDocument());
    expect(screen.getAllByRole("article")).toHaveLength(2);
    expect(bridge.requests.map((request) => request.url)).toEqual([NEWS_URL]);
  });

  it.each([
    ["a 404", { status: 404, body: "Not Found" }, ["Could not fetch news."]],
    ["a body that is not JSON", { status: 200, body: "<html>" }, []],
  ])("keeps the old items after %s", async (_, route, toasts) => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const bridge = await showCarousel();
    bridge.http[NEWS_URL] = route;
    fireEvent.click(button("Actualiser")!);
    await waitFor(() => expect(screen.queryByText("Chargement des nouvelles...")).not.toBeInTheDocument());
    expect(NotificationStore.getState().notis.map((noti) => noti.text)).toEqual(toasts);
    expect(screen.getAllByRole("article")).toHaveLength(6);
    expect(logged).toHaveBeenCalledTimes(toasts.length === 0 ? 1 : 0);
  });

  it("shows the page's own picture for a broken image, once", async () => {
    await showCarousel();
    const picture = screen.getAllByRole("article")[1].querySelector("img")!;
    fireEvent.error(picture);
    expect(picture.src).toBe(missingPictureAddress());
    expect(picture.src).toBe(`${window.location.origin}/missing.webp`);
    fireEvent.error(picture);
    expect(picture.src).toBe(`${window.location.origin}/missing.webp`);
  });

  it("links a card to its address, and a javascript: address to nothing", async () => {
    await showCarousel();
    const [first, second] = screen.getAllByRole("article");
    const link = within(first).getByText("https://news.example.org/1");
    expect(link).toHaveAttribute("href", "https://news.example.org/1");
    expect(link).toHaveAttribute("target", "_blank");
    const unsafe = within(second).getByText("javascript:alert(document.cookie)");
    expect(unsafe).not.toHaveAttribute("href");
  });
});
