// The settings store file, loaded by the start-up sequence. Before that, reads find nothing and
// writes do nothing.
import { loadStore, type Store } from "../platform/store";

export const STORAGE_FILE = "storage.json";

let storage: Store | undefined;

export async function loadStorage(): Promise<void> {
  storage = await loadStore(STORAGE_FILE, { autoSave: true });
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
