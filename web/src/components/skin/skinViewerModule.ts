// The 3-D viewer and its libraries are a script of their own, fetched the first time the skin
// dialog comes near (its button shown, the dialog opened) and kept for the rest of the run.
type SkinViewerModule = typeof import("skinview3d");

let loading: Promise<SkinViewerModule> | undefined;

/** The viewer's module; the first call fetches it, a failed fetch is tried again on the next. */
export function loadSkinViewerModule(): Promise<SkinViewerModule> {
  loading ??= import("skinview3d").catch((failure: unknown) => {
    loading = undefined;
    throw failure;
  });
  return loading;
}

/** Starts fetching the viewer ahead of the dialog; failures wait for the dialog to report them. */
export function preloadSkinViewer(): void {
  loadSkinViewerModule().catch(() => {});
}
