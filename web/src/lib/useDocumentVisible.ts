import { useSyncExternalStore } from "react";

const subscribe = (onChange: () => void) => {
  document.addEventListener("visibilitychange", onChange);
  return () => document.removeEventListener("visibilitychange", onChange);
};

const isVisible = () => document.visibilityState !== "hidden";

/** Whether the page is shown: false while the window is hidden (during a game, for one). */
export const useDocumentVisible = () => useSyncExternalStore(subscribe, isVisible);
