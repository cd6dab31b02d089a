import defaultSkin from "./default-skin.png?inline";

/** The player texture shown when the player has none of their own: a 64x64 PNG data URL. */
export const DEFAULT_SKIN: string = defaultSkin;
