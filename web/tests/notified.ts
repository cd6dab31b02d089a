import { NotificationStore } from "../src/stores/notification";

/** The texts of the toasts shown, oldest first. */
export const notified = () => NotificationStore.getState().notis.map((noti) => noti.text);
