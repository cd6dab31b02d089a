// The user's launcher settings. Placeholder: defaults until the settings layer fills it in.
import { create } from "zustand";

interface OptionsState {
  discordRpc: boolean;
  init(): Promise<void>;
}

export const OptionsStore = create<OptionsState>(() => ({
  discordRpc: true,
  init: async () => {},
}));
