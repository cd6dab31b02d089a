// The settings store file, loaded by the start-up sequence. Before that, reads find nothing and
// writes do nothing.
import { loadStore, type Store } from "../platform/store";
import { notify } from "./notification";

export const STORAGE_FILE = "storage.json";

export const STORAGE_TEXTS = {
  setAside: (file: string) =>
    `Vos paramètres étaient illisibles : le fichier a été mis de côté sous ${file} et le launcher repart avec des paramètres vides.`,
};

let storage: Store | undefined;

/** Loads the file; one that was damaged has been set aside by the back end, which the player is told. */
export async function loadStorage(): Promise<void> {
  const { store, setAside } = await loadStore(STORAGE_FILE, { autoSave: true });
  storage = store;
  if (setAside) notify(STORAGE_TEXTS.setAside(setAside));
}

export const isStorageLoaded = () => storage !== undefined;

export async function readStored<T>(key: string): Promise<T | undefined> {
  return storage ? storage.get<T>(key) : undefined;
}

export async function writeStored(key: string, value: unknown): Promise<void> {
  if (storage) await storage.set(key, value);
}

/** Forgets the loaded file (tests). */
export function resetStorage(): void {
  storage = undefined;
}
