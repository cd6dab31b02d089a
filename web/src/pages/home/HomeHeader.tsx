import { Link, useRouter } from "@tanstack/react-router";
import { TitleBar } from "../../components/chrome/TitleBar";
import { dragRegionProps } from "../../platform/dragRegion";
import { useIsMacOS } from "../../stores/platform";
import { Breadcrumb } from "./Breadcrumb";
import { ChevronLeft, ChevronRight } from "../../components/shared/icons";

export const HEADER_TEXTS = {
  home: "Accueil",
  settings: "Paramètres",
  back: "Retour",
  forward: "Avancer",
};

/** The thin vertical line between the account menu and the section links. */
export function HeaderDivider() {
  return <div className="mx-1 h-4/5 w-0.5 shrink-0 rounded-full bg-white/6" />;
}

const sectionLink = "flex h-full items-center rounded-lg px-4 transition-colors duration-200 ease-smooth hover:bg-white/5";
const historyButton = "flex h-full items-center rounded-lg px-2 text-white/50 hover:bg-white/5";

function HistoryButtons() {
  const { history } = useRouter();
  return (
    <div className="flex h-full gap-1">
      <button type="button" aria-label={HEADER_TEXTS.back} className={historyButton} onClick={() => history.back()}>
        <ChevronLeft className="h-[14px] w-[9px]" />
      </button>
      <button type="button" aria-label={HEADER_TEXTS.forward} className={historyButton} onClick={() => history.forward()}>
        <ChevronRight className="h-[14px] w-[9px]" />
      </button>
    </div>
  );
}

interface HomeHeaderProps {
  /** The account menu, placed first among the header's own items. */
  accountMenu: React.ReactNode;
}

/**
 * The header that moves the window. On macOS the window buttons, history buttons and breadcrumb
 * stand at the left; elsewhere they stand mirrored at the right, window buttons in the corner.
 */
export function HomeHeader({ accountMenu }: HomeHeaderProps) {
  const mac = useIsMacOS();
  const navigation = (
    <div {...dragRegionProps} data-testid="header-navigation" className={`relative flex h-full items-center gap-1 ${mac ? "" : "flex-row-reverse"}`}>
      <TitleBar className="px-2" />
      <HistoryButtons />
      <Breadcrumb />
    </div>
  );
  const own = (
    <div {...dragRegionProps} data-testid="header-own" className="relative flex h-full items-center gap-1">
      {accountMenu}
      <HeaderDivider />
      <Link to="/home" draggable={false} className={sectionLink}>
        {HEADER_TEXTS.home}
      </Link>
      <Link to="/home/settings" draggable={false} className={sectionLink}>
        {HEADER_TEXTS.settings}
      </Link>
    </div>
  );
  // The blurred background is drawn by a box of its own under the groups: on the header itself
  // the blur would make the header one layer, and the window buttons could not rise above the
  // page's dialogs.
  return (
    <header
      {...dragRegionProps}
      className="relative flex h-14 w-full shrink-0 items-center justify-between gap-1 p-1 before:pointer-events-none before:absolute before:inset-0 before:rounded-xl before:bg-body/80 before:backdrop-blur-[40px]"
    >
      {mac ? navigation : own}
      {mac ? own : navigation}
    </header>
  );
}
