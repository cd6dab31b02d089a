import { create } from "zustand";

interface LoadingValues {
  status: boolean;
  text: string;
  subText: string;
  currentProgress: number;
  maxProgress: number;
}

interface LoadingState extends LoadingValues {
  set(text: string, subText: string, current?: number, max?: number, status?: boolean): void;
  clear(): void;
}

const hidden: LoadingValues = { status: false, text: "", subText: "", currentProgress: 0, maxProgress: 0 };

export const LoadingStore = create<LoadingState>((set) => ({
  ...hidden,
  set: (text, subText, current = 0, max = 0, status = true) =>
    set({ text, subText, currentProgress: current, maxProgress: max, status }),
  clear: () => set(hidden),
}));

export const setLoading = (text: string, subText: string, current = 0, max = 0) =>
  LoadingStore.getState().set(text, subText, current, max);

export const clearLoading = () => LoadingStore.getState().clear();
