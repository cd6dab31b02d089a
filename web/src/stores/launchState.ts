// Whether a launch is running; the launch button is disabled meanwhile.
import { create } from "zustand";

interface LaunchState {
  disabled: boolean;
  setDisabled(value: boolean): void;
}

export const LaunchStateStore = create<LaunchState>((set) => ({
  disabled: false,
  setDisabled: (value) => set({ disabled: value }),
}));
