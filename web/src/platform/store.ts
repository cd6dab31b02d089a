import { invoke } from "../bridge";

/** A key-value store file kept by the back end. */
export class Store {
  constructor(readonly rid: number) {}

  async get<T = unknown>(key: string): Promise<T | undefined> {
    const answer = await invoke<{ exists: boolean; value: T }>("store.get", { rid: this.rid, key });
    return answer.exists ? answer.value : undefined;
  }

  set(key: string, value: unknown) {
    return invoke<null>("store.set", { rid: this.rid, key, value });
  }

  has(key: string) {
    return invoke<boolean>("store.has", { rid: this.rid, key });
  }

  delete(key: string) {
    return invoke<boolean>("store.delete", { rid: this.rid, key });
  }

  keys() {
    return invoke<string[]>("store.keys", { rid: this.rid });
  }

  entries<T = unknown>() {
    return invoke<[string, T][]>("store.entries", { rid: this.rid });
  }

  save() {
    return invoke<null>("store.save", { rid: this.rid });
  }

  reload() {
    return invoke<null>("store.reload", { rid: this.rid });
  }
}

export interface LoadedStore {
  store: Store;
  /** Where this load set a damaged file aside before starting the store empty. */
  setAside: string | null;
}

export async function loadStore(path: string, { autoSave }: { autoSave: boolean }): Promise<LoadedStore> {
  const { rid, setAside } = await invoke<{ rid: number; setAside: string | null }>("store.load", { path, autoSave });
  return { store: new Store(rid), setAside };
}
