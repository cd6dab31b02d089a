import { invoke, listen } from "../bridge";

export interface Update {
  rid: number;
  version: string;
  currentVersion: string;
  date: string;
  body: string;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export const check = () => invoke<Update | null>("updater.check");

/** Downloads and installs an offered update, reporting the download to `onEvent`. */
export async function downloadAndInstall(update: Update, onEvent: (event: DownloadEvent) => void): Promise<void> {
  const unlisten = await listen<DownloadEvent>("updater-download", (message) => onEvent(message.payload));
  try {
    await invoke<null>("updater.download_and_install", { rid: update.rid });
  } finally {
    unlisten();
  }
}
