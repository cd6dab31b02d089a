// Paging of the news row: one card pitch both to scroll to a page and to read the page back.

export const CARD_WIDTH = 320;
export const CARD_GAP = 16;
export const CARD_PITCH = CARD_WIDTH + CARD_GAP;

/** One dot per first card that still fills the row: max(0, n − cards that fit + 1). */
export const dotCount = (items: number, listWidth: number) => Math.max(0, items - Math.floor(listWidth / CARD_WIDTH) + 1);

/** The last page "next" leads to. */
export const lastNextPage = (items: number) => Math.ceil(items / 2);

/** A dot above this number is not shown. */
export const isDotHidden = (dot: number, items: number) => dot > Math.ceil(items / 2);

/** A page index, or a direction: "geri" the previous page, "ileri" the next; the index wins. */
export interface PageStep {
  index?: number;
  arg?: "geri" | "ileri";
}

export function nextPage(current: number, items: number, { index, arg }: PageStep): number {
  if (index !== undefined) return index;
  if (arg === "geri") return Math.max(current - 1, 0);
  if (arg === "ileri") return Math.min(current + 1, lastNextPage(items));
  return current;
}

export const scrollOffsetOf = (page: number) => page * CARD_PITCH;

/** The page shown at a scroll offset, within the dots that exist. */
export const pageAt = (scrollLeft: number, dots: number) =>
  Math.min(Math.max(Math.round(scrollLeft / CARD_PITCH), 0), Math.max(dots - 1, 0));
