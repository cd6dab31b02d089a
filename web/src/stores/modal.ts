import { create } from "zustand";

export interface ModalOptions {
  title: string;
  message: string;
  action?: () => unknown | Promise<unknown>;
  force?: boolean;
  bg?: boolean;
}

interface ModalState {
  status: boolean;
  title: string;
  message: string;
  action?: () => unknown | Promise<unknown>;
  force: boolean;
  bg: boolean;
  clear(): void;
}

export const ModalStore = create<ModalState>((set) => ({
  status: false,
  title: "",
  message: "",
  action: undefined,
  force: false,
  bg: false,
  clear: () => set({ status: false, title: "", message: "", action: undefined, force: false }),
}));

export const showModal = ({ title, message, action, force = false, bg = false }: ModalOptions) =>
  ModalStore.setState({ status: true, title, message, action, force, bg });
