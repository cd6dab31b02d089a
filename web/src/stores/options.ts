// The user's launcher settings, stored under the key "options" of the settings file, and three
// values worked out at start: the application version and the launcher's folders.
import { create } from "zustand";
import * as app from "../platform/app";
import * as path from "../platform/path";
import { readStored, writeStored } from "./storage";
import { hasShape, isRecord, objectsOf } from "../lib/outsideValues";

export interface OptionalModChoice {
  fileName: string;
  enabled: boolean;
  profile: string;
}

/** "close", "keep" or "minimize"; any other text is kept and sent as it is. */
export type LaunchBehavior = "close" | "keep" | "minimize" | (string & {});

export interface LauncherOptions {
  launchBehavior: LaunchBehavior;
  /** In 512 MB units. */
  maxMemory: number;
  fullScreen: boolean;
  selectedServer?: string;
  discordRpc: boolean;
  optionalMods: OptionalModChoice[];
}

/** The stored keys, in the order in which they are written. */
export const OPTION_KEYS = ["launchBehavior", "maxMemory", "fullScreen", "selectedServer", "discordRpc", "optionalMods"] as const;

export const DEFAULT_OPTIONS: LauncherOptions = {
  launchBehavior: "minimize",
  maxMemory: 4,
  fullScreen: false,
  selectedServer: undefined,
  discordRpc: true,
  optionalMods: [],
};

export const OPTIONS_KEY = "options";
const DATA_FOLDER = ".brinmoor";
const RUNTIMES_FOLDER = "runtimes";

interface OptionsState extends LauncherOptions {
  version: string;
  appDir: string;
  javaPath: string;
  init(): Promise<void>;
  set(changes: Partial<LauncherOptions>): Promise<void>;
}

/** The six stored keys of `options`, in their order, without the absent ones. */
export function storedForm(options: LauncherOptions): Partial<LauncherOptions> {
  const stored: Record<string, unknown> = {};
  for (const key of OPTION_KEYS) if (options[key] !== undefined) stored[key] = options[key];
  return stored as Partial<LauncherOptions>;
}

const optionsOf = (state: LauncherOptions): LauncherOptions => {
  const options = {} as Record<string, unknown>;
  for (const key of OPTION_KEYS) options[key] = state[key];
  return options as unknown as LauncherOptions;
};

const CHOICE_SHAPE = { fileName: "string", enabled: "boolean", profile: "string" } as const;

/** The stored choices of a choice's shape; anything but a list counts as none. */
const choicesOf = (stored: unknown): OptionalModChoice[] =>
  objectsOf(stored).filter((choice) => hasShape<OptionalModChoice>(choice, CHOICE_SHAPE));

/** Each stored key, or its default when it is missing or null; the stored list's elements checked. */
function withDefaults(stored: unknown): LauncherOptions {
  const source = isRecord(stored) ? stored : {};
  const options = {} as Record<string, unknown>;
  for (const key of OPTION_KEYS) options[key] = source[key] ?? DEFAULT_OPTIONS[key];
  options.optionalMods = choicesOf(options.optionalMods);
  return options as unknown as LauncherOptions;
}

// Writes run one after another; each merges its changes over what the previous one left, so a
// quick series of calls (a slider being dragged) loses nothing and reaches the file in order.
let writes: Promise<unknown> = Promise.resolve();

export const OptionsStore = create<OptionsState>((set, get) => ({
  ...DEFAULT_OPTIONS,
  version: "",
  appDir: "",
  javaPath: "",

  init: async () => {
    const stored = await readStored<unknown>(OPTIONS_KEY);
    const appDir = await path.join(await path.dataDir(), DATA_FOLDER);
    const version = await app.getVersion();
    const javaPath = await path.join(appDir, RUNTIMES_FOLDER);
    set({ ...withDefaults(stored), version, appDir, javaPath });
  },

  set: (changes) => {
    const write = writes.then(async () => {
      const merged = { ...optionsOf(get()), ...changes };
      await writeStored(OPTIONS_KEY, storedForm(merged));
      set(merged);
    });
    writes = write.catch(() => undefined);
    return write;
  },
}));
