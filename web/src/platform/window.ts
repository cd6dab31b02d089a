import { invoke } from "../bridge";

export const minimize = () => invoke<null>("window.minimize");
export const close = () => invoke<null>("window.close");
export const toggleMaximize = () => invoke<null>("window.toggle_maximize");
export const internalToggleMaximize = () => invoke<null>("window.internal_toggle_maximize");
export const startDragging = () => invoke<null>("window.start_dragging");
export const setFullscreen = (value: boolean) => invoke<null>("window.set_fullscreen", { value });
export const isFullscreen = () => invoke<boolean>("window.is_fullscreen");
export const isMaximized = () => invoke<boolean>("window.is_maximized");
