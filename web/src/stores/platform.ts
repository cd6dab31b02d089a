// The operating system the page runs on, asked once at start.
import { create } from "zustand";
import * as os from "../platform/os";

interface PlatformState {
  platform?: string;
  load(): Promise<void>;
}

export const PlatformStore = create<PlatformState>((set) => ({
  platform: undefined,
  load: async () => set({ platform: await os.platform() }),
}));

export const useIsMacOS = () => PlatformStore((state) => state.platform === "macos");
