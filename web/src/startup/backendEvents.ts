// What the page does with the back end's "progress" and "crash" events.
import { listen, type Unlisten } from "../bridge";
import { LoadingStore } from "../stores/loading";
import { showModal } from "../stores/modal";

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

export function onProgress({ current, total, fileType }: ProgressPayload): void {
  LoadingStore.setState({
    currentProgress: current,
    maxProgress: total,
    subText: Object.hasOwn(PROGRESS_TEXTS, fileType) ? PROGRESS_TEXTS[fileType] : OTHER_FILES_TEXT,
  });
}

export function onCrash({ title, message }: CrashPayload): void {
  showModal({ title, message });
}

/** Subscribes to "progress", then "crash"; resolves with their unsubscribe functions. */
export async function subscribeBackendEvents(): Promise<Unlisten[]> {
  const progress = await listen<ProgressPayload>("progress", (event) => onProgress(event.payload));
  try {
    const crash = await listen<CrashPayload>("crash", (event) => onCrash(event.payload));
    return [progress, crash];
  } catch (failure) {
    progress();
    throw failure;
  }
}
