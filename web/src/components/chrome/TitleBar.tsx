import { useEffect, useState, type MouseEvent } from "react";
import * as appWindow from "../../platform/window";
import { useIsMacOS } from "../../stores/platform";
import { CloseIcon, MaximizeIcon, MinimizeIcon } from "./icons";
import { ABOVE_DIALOGS } from "../layers/useDialog";

export const WINDOW_BUTTON_LABELS = {
  minimize: "Réduire",
  maximize: "Agrandir",
  close: "Fermer",
};

async function onMacButton(id: string) {
  if (id === "close" || id === "minimize") return appWindow.minimize();
  if (id === "maximize") return appWindow.setFullscreen(!(await appWindow.isFullscreen()));
}

async function onButton(id: string) {
  if (id === "close") return appWindow.close();
  if (id === "minimize") return appWindow.minimize();
  if (id === "maximize") return appWindow.toggleMaximize();
}

/** Follows whether the window is in full screen, asking again after each resize. */
function useIsFullscreen() {
  const [fullscreen, setFullscreen] = useState(false);
  useEffect(() => {
    let live = true;
    const onResize = () => {
      void appWindow.isFullscreen().then((value) => live && setFullscreen(value));
    };
    window.addEventListener("resize", onResize);
    return () => {
      live = false;
      window.removeEventListener("resize", onResize);
    };
  }, []);
  return fullscreen;
}

// Above every layer of the page (dialogs, overlays), so that the window can always be closed.
// Its layout puts no layer of its own around it.
const ABOVE_LAYERS = "z-200";

const windowsButton = "flex h-8 w-12 items-center justify-center text-white transition-colors duration-200 ease-in-out";

/** The window's minimize, maximize and close buttons. */
export function TitleBar({ className = "" }: { className?: string }) {
  const mac = useIsMacOS();
  const fullscreen = useIsFullscreen();
  const onClick = (event: MouseEvent<HTMLElement>) => {
    const id = (event.target as HTMLElement).id;
    void (mac ? onMacButton(id) : onButton(id));
  };

  if (mac) {
    if (fullscreen) return null;
    return (
      <div {...ABOVE_DIALOGS} className={`traffic-lights ${ABOVE_LAYERS} ${className}`} onClick={onClick}>
        <button type="button" id="close" aria-label={WINDOW_BUTTON_LABELS.close} className="traffic-light traffic-light-close" />
        <button type="button" id="minimize" aria-label={WINDOW_BUTTON_LABELS.minimize} className="traffic-light traffic-light-minimize" />
        <button type="button" id="maximize" aria-label={WINDOW_BUTTON_LABELS.maximize} className="traffic-light traffic-light-maximize" />
      </div>
    );
  }
  return (
    <div {...ABOVE_DIALOGS} className={`col-span-12 row-span-1 h-fit w-fit shrink-0 ${ABOVE_LAYERS} ${className}`} onClick={onClick}>
      <div className="flex h-full min-h-8 items-center justify-end">
        <button type="button" id="minimize" aria-label={WINDOW_BUTTON_LABELS.minimize} className={`${windowsButton} hover:bg-white/5`}>
          <MinimizeIcon className="pointer-events-none w-3" />
        </button>
        <button type="button" id="maximize" aria-label={WINDOW_BUTTON_LABELS.maximize} className={`${windowsButton} hover:bg-white/5`}>
          <MaximizeIcon className="pointer-events-none h-3 w-3" />
        </button>
        <button type="button" id="close" aria-label={WINDOW_BUTTON_LABELS.close} className={`${windowsButton} hover:bg-[#cd1a2b]`}>
          <CloseIcon className="pointer-events-none w-5" />
        </button>
      </div>
    </div>
  );
}
