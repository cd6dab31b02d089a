import { createRoot } from "react-dom/client";
import { RouterProvider } from "@tanstack/react-router";
import { router } from "./router";
import { GlobalStyle } from "./components/GlobalStyle";
import { PageLayers } from "./components/layers/PageLayers";
import { PlatformStore } from "./stores/platform";
import { installDragRegions } from "./platform/dragRegion";
import { toConsole } from "./lib/toConsole";

/** Mounts the page into the element "app", once. */
export function renderApp(): void {
  window.addEventListener("unhandledrejection", (event) => console.error(event.reason));

  const element = document.getElementById("app");
  if (!element || element.hasChildNodes()) return;

  installDragRegions();
  PlatformStore.getState()
    .load()
    .catch(toConsole);

  createRoot(element).render(
    <>
      <GlobalStyle />
      <RouterProvider router={router} />
      <PageLayers />
    </>,
  );
}
