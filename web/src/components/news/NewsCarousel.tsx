import { forwardRef, useEffect, useRef, useState, type ReactNode } from "react";
import { AnimatePresence, motion } from "framer-motion";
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

// AnimatePresence measures a leaving button through its ref.
const GroupButton = forwardRef<HTMLButtonElement, { label: string; onClick(): void; children: ReactNode }>(
  function GroupButton({ label, onClick, children }, ref) {
    return (
      <motion.button
        ref={ref}
        layout
        type="button"
        aria-label={label}
        onClick={onClick}
        initial={{ opacity: 0, scale: 0.5 }}
        animate={{ opacity: 1, scale: 1 }}
        exit={{ opacity: 0, scale: 0.5 }}
        transition={{ duration: 0.25 }}
        className="flex h-6 w-6 items-center justify-center rounded-md bg-body hover:bg-primary"
      >
        {children}
      </motion.button>
    );
  },
);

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

  useEffect(() => {
    const measure = () => setDots(dotCountFor(n, list.current?.clientWidth ?? 0));
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [n]);

  useEffect(() => () => clearTimeout(settleTimer.current), []);

  // Each drawing brings the list to the current page.
  useEffect(() => {
    list.current?.scrollTo({ left: scrollOffsetOf(page), behavior: "smooth" });
  });

  const onScroll = () => {
    clearTimeout(settleTimer.current);
    settleTimer.current = setTimeout(() => {
      if (list.current) setPage(pageAt(list.current.scrollLeft, dotsNow.current));
    }, SCROLL_SETTLE_MS);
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
        <motion.div layout className="flex h-7 gap-0.5 rounded-lg bg-dark p-0.5">
          <AnimatePresence initial={false} mode="popLayout">
            {page !== 0 && (
              <GroupButton key="previous" label={NEWS_TEXTS.previous} onClick={() => goToNewsPage({ arg: "geri" })}>
                <ChevronLeft className="h-3 w-2" />
              </GroupButton>
            )}
            {dots > page + 1 && (
              <GroupButton key="next" label={NEWS_TEXTS.next} onClick={() => goToNewsPage({ arg: "ileri" })}>
                <ChevronRight className="h-3 w-2" />
              </GroupButton>
            )}
            <GroupButton key="refresh" label={NEWS_TEXTS.refresh} onClick={refresh}>
              <CircularArrow className="h-3.5 w-3.5" />
            </GroupButton>
          </AnimatePresence>
        </motion.div>
      </div>
      <div
        ref={list}
        data-testid="news-list"
        onScroll={onScroll}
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
