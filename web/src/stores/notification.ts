import { create } from "zustand";
import { randomId } from "../lib/randomId";

export interface Notification {
  id: string;
  text: string;
}

interface NotificationState {
  notis: Notification[];
  add(text: string): void;
  remove(): void;
}

export const NotificationStore = create<NotificationState>((set, get) => ({
  notis: [],
  add: (text) => {
    if (get().notis.some((noti) => noti.text === text)) return;
    set({ notis: [...get().notis, { id: randomId(), text }] });
  },
  remove: () => set({ notis: get().notis.slice(1) }),
}));

export const notify = (text: string) => NotificationStore.getState().add(text);
