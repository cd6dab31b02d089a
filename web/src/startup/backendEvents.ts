// What the page does with the back end's "progress" and "crash" events.
import { listen, type Unlisten } from "../bridge";
import { LoadingStore } from "../stores/loading";
import { showModal } from "../stores/modal";
import { hasShape } from "../lib/outsideValues";

export interface ProgressPayload {
  current: number;
  total: number;
  path: string;
  fileType: string;
}

export interface CrashPayload {
  title: string;
  message: string;
}

export const PROGRESS_TEXTS: Record<string, string> = {
  Asset: "Téléchargement des assets...",
  Library: "Téléchargement des bibliothèques...",
  Java: "Téléchargement de Java...",
  Custom: "Téléchargement de fichiers personnalisés...",
};

const OTHER_FILES_TEXT = "Téléchargement des fichiers...";

const PROGRESS_SHAPE = { current: "number", total: "number", path: "string", fileType: "string" } as const;
const CRASH_SHAPE = { title: "string", message: "string" } as const;

/** Shows a "progress" payload in the loading overlay; one of another shape is passed over. */
export function onProgress(payload: unknown): void {
  if (!hasShape<ProgressPayload>(payload, PROGRESS_SHAPE)) return;
  const { current, total, fileType } = payload;
  LoadingStore.setState({
    currentProgress: current,
    maxProgress: total,
    subText: Object.hasOwn(PROGRESS_TEXTS, fileType) ? PROGRESS_TEXTS[fileType] : OTHER_FILES_TEXT,
  });
}

/** Opens the crash dialog for a "crash" payload; one of another shape is passed over. */
export function onCrash(payload: unknown): void {
  if (!hasShape<CrashPayload>(payload, CRASH_SHAPE)) return;
  showModal({ title: payload.title, message: payload.message });
}

/** Subscribes to "progress", then "crash"; resolves with their unsubscribe functions. */
export async function subscribeBackendEvents(): Promise<Unlisten[]> {
  const progress = await listen("progress", (event) => onProgress(event.payload));
  try {
    const crash = await listen("crash", (event) => onCrash(event.payload));
    return [progress, crash];
  } catch (failure) {
    progress();
    throw failure;
  }
}
