import { OptionsStore } from "../../stores/options";

export const FOOTER_TEXTS = {
  product: "VovivereVU",
  notice: " • Non affilié à Mojang Studios",
  version: "version ",
  poweredBy: "powered by",
  maker: "Haldrex",
};

/** The product's name and notice, the application's version and the maker's link. */
export function HomeFooter() {
  const version = OptionsStore((state) => state.version);
  return (
    <footer className="relative flex h-8 w-full shrink-0 items-center rounded-lg bg-body/80 pr-3 text-xs backdrop-blur-[40px]">
      <div className="flex h-full items-center gap-2 py-1">
        <img src="/images/logo.png" alt="" draggable={false} className="aspect-square h-full" />
        <span>
          {FOOTER_TEXTS.product}
          <span className="text-white/50">{FOOTER_TEXTS.notice}</span>
        </span>
      </div>
      <span className="pointer-events-none absolute inset-x-0 text-center text-white/50">
        {FOOTER_TEXTS.version}
        {version}
      </span>
      <span className="ml-auto text-white/50">
        {FOOTER_TEXTS.poweredBy}{" "}
        <a href={MAKER_URL} target="_blank" rel="noreferrer" draggable={false} className="font-medium hover:text-primary hover:underline">
          {FOOTER_TEXTS.maker}
        </a>
      </span>
    </footer>
  );
}
