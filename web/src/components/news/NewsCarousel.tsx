import { useEffect, useRef, useState, type ReactNode } from "react";
import { NewsStore, type NewsItem } from "../../stores/news";
import { toConsole } from "../../lib/toConsole";
import { objectsOf } from "../../lib/outsideValues";
import { Spinner } from "../shared/Spinner";
import { NewsCard } from "./NewsCard";
import { ChevronLeft, ChevronRight, CircularArrow } from "../shared/icons";
import { InfoIcon } from "./icons";
import { dotCount as dotCountFor, isDotHidden, nextPage, pageAt, scrollOffsetOf, type PageStep } from "./paging";

export const NEWS_TEXTS = {
  empty: "Aucune nouvelle trouvée",
  loading: "Chargement des nouvelles...",
  previous: "Précédent",
  next: "Suivant",
  refresh: "Actualiser",
  page: (page: number) => `Page ${page + 1}`,
};

const SCROLL_SETTLE_MS = 100;

// A button of the group stays mounted: while hidden it is folded to no width (its left spacing
// too, which stands for the group's gap), faded and scaled to half, out of reach; shown or hidden,
// it and the group's width move in 0.25 s. CSS transitions only: the web view kept memory for
// every animated mount, exit and layout measure of a script-driven group.
function GroupButton({ label, shown, onClick, children }: { label: string; shown: boolean; onClick(): void; children: ReactNode }) {
  return (
    <span
      aria-hidden={shown ? undefined : true}
      className={`flex justify-center transition-[width,margin] duration-250 ease-out ${shown ? "ml-0.5 w-6" : "ml-0 w-0"}`}
    >
      <button
        type="button"
        aria-label={label}
        disabled={!shown}
        onClick={onClick}
        className={`flex h-6 w-6 shrink-0 items-center justify-center rounded-md bg-body transition-[opacity,scale,background-color] duration-250 ease-out hover:bg-primary ${
          shown ? "scale-100 opacity-100" : "pointer-events-none scale-50 opacity-0"
        }`}
      >
        {children}
      </button>
    </span>
  );
}

/** The launcher server's news as a paged row of cards. */
export function NewsCarousel() {
  const newses = NewsStore((state) => state.newses);
  const items = objectsOf<NewsItem>(newses);
  const n = items.length;
  const [page, setPage] = useState(0);
  const [dots, setDots] = useState(0);
  const [refreshing, setRefreshing] = useState(false);
  const list = useRef<HTMLDivElement>(null);
  const dotsNow = useRef(dots);
  dotsNow.current = dots;
  const settleTimer = useRef<ReturnType<typeof setTimeout>>();
  // The page a scroll of ours is heading for; until it gets there, a pause in its scrolling (a
  // busy machine) is not read back as the page. The player's own scrolling takes over.
  const heading = useRef<number | null>(null);

  useEffect(() => {
    const measure = () => setDots(dotCountFor(n, list.current?.clientWidth ?? 0));
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [n]);

  useEffect(() => () => clearTimeout(settleTimer.current), []);

  // Each drawing brings the list to the current page.
  useEffect(() => {
    if (!list.current) return;
    const offset = scrollOffsetOf(page);
    const arrival = pageAt(offset, dots);
    heading.current = pageAt(list.current.scrollLeft, dots) === arrival ? null : arrival;
    list.current.scrollTo({ left: offset, behavior: "smooth" });
  });

  const onScroll = () => {
    clearTimeout(settleTimer.current);
    settleTimer.current = setTimeout(() => {
      if (!list.current) return;
      const shown = pageAt(list.current.scrollLeft, dotsNow.current);
      if (heading.current !== null && shown !== heading.current) return;
      heading.current = null;
      setPage(shown);
    }, SCROLL_SETTLE_MS);
  };
  const playerScrolls = () => {
    heading.current = null;
  };

  const goToNewsPage = (step: PageStep) => setPage((current) => nextPage(current, n, step));

  const refresh = () => {
    setRefreshing(true);
    setPage(0);
    NewsStore.getState()
      .fetch()
      .catch(toConsole)
      .finally(() => setRefreshing(false));
  };

  return (
    <div className="relative flex h-full w-full flex-col">
      <div className="flex items-center justify-between">
        <div className="flex items-center gap-2">
          {Array.from({ length: dots }, (_, dot) =>
            isDotHidden(dot, n) ? null : (
              <button
                type="button"
                key={dot}
                aria-label={NEWS_TEXTS.page(dot)}
                aria-current={dot === page}
                onClick={() => goToNewsPage({ index: dot })}
                className={`h-2 rounded-full transition-all duration-300 hover:bg-primary ${
                  dot === page ? "w-8 bg-primary" : "w-4 bg-white/6"
                }`}
              />
            ),
          )}
        </div>
        <div className="flex h-7 rounded-lg bg-dark py-0.5 pr-0.5">
          <GroupButton label={NEWS_TEXTS.previous} shown={page !== 0} onClick={() => goToNewsPage({ arg: "geri" })}>
            <ChevronLeft className="h-3 w-2" />
          </GroupButton>
          <GroupButton label={NEWS_TEXTS.next} shown={dots > page + 1} onClick={() => goToNewsPage({ arg: "ileri" })}>
            <ChevronRight className="h-3 w-2" />
          </GroupButton>
          <GroupButton label={NEWS_TEXTS.refresh} shown onClick={refresh}>
            <CircularArrow className="h-3.5 w-3.5" />
          </GroupButton>
        </div>
      </div>
      <div
        ref={list}
        data-testid="news-list"
        onScroll={onScroll}
        onWheel={playerScrolls}
        onPointerDown={playerScrolls}
        onTouchStart={playerScrolls}
        onKeyDown={playerScrolls}
        className={`hidden-scroll mt-4 flex h-48 w-full snap-x snap-mandatory gap-4 overflow-x-auto scroll-smooth transition duration-500 [scrollbar-width:none] ${
          refreshing ? "scale-90 opacity-10 blur-[40px]" : ""
        }`}
      >
        {n === 0 ? (
          <div className="flex h-full w-full flex-col items-center justify-center gap-2 text-white/60">
            <InfoIcon className="h-[72px] w-[72px]" />
            <p>{NEWS_TEXTS.empty}</p>
          </div>
        ) : (
          items.map((item, index) => <NewsCard key={index} item={item} />)
        )}
      </div>
      {refreshing && (
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-2">
          <Spinner className="h-24 w-auto" />
          <p>{NEWS_TEXTS.loading}</p>
        </div>
      )}
    </div>
  );
}
