// The last skin texture fetched from the website, kept in the web view's local storage.
import { blobToDataUrl } from "../../lib/blobToDataUrl";

export const PLAYER_SKIN_KEY = "playerSkin";

export const cachedSkin = () => localStorage.getItem(PLAYER_SKIN_KEY) ?? undefined;

/**
 * Fetches a skin texture with the web view's own fetch; when the answer is OK and an image,
 * caches it under "playerSkin" and resolves with it as a data URL, else with undefined.
 */
export async function loadSkinDataUrl(url: string): Promise<string | undefined> {
  const answer = await fetch(url);
  if (!answer.ok) return undefined;
  const blob = await answer.blob();
  if (!blob.type.startsWith("image/")) return undefined;
  const dataUrl = await blobToDataUrl(blob);
  localStorage.setItem(PLAYER_SKIN_KEY, dataUrl);
  return dataUrl;
}
