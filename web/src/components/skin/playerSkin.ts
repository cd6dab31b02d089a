// The last skin texture fetched from the website, kept in the web view's local storage. Only a
// PNG of a skin's size goes there, and a value that is not one is dropped when read.
import { base64ToBytes, bytesToBase64 } from "../../lib/base64";
import { bodyWithin } from "../../lib/bodyWithin";
import { SKIN_MAX_BYTES, isSkinSize, pngSize } from "../../lib/pictureChecks";

export const PLAYER_SKIN_KEY = "playerSkin";

const SKIN_DATA_URL_PREFIX = "data:image/png;base64,";

const isSkinPng = (bytes: Uint8Array) => bytes.length <= SKIN_MAX_BYTES && isSkinSize(pngSize(bytes));

function isSkinDataUrl(value: string): boolean {
  if (!value.startsWith(SKIN_DATA_URL_PREFIX)) return false;
  const encoded = value.slice(SKIN_DATA_URL_PREFIX.length);
  if (encoded.length > Math.ceil(SKIN_MAX_BYTES / 3) * 4) return false;
  try {
    return isSkinPng(base64ToBytes(encoded));
  } catch {
    return false;
  }
}

export function cachedSkin(): string | undefined {
  const value = localStorage.getItem(PLAYER_SKIN_KEY);
  if (value === null) return undefined;
  if (isSkinDataUrl(value)) return value;
  localStorage.removeItem(PLAYER_SKIN_KEY);
  return undefined;
}

/**
 * Fetches a skin texture with the web view's own fetch; when the answer is OK and a PNG of a
 * skin's size, caches it under "playerSkin" and resolves with it as a data URL, else with undefined.
 */
export async function loadSkinDataUrl(url: string): Promise<string | undefined> {
  const answer = await fetch(url);
  if (!answer.ok || !(answer.headers.get("content-type") ?? "").toLowerCase().startsWith("image/")) return undefined;
  const bytes = await bodyWithin(answer, SKIN_MAX_BYTES);
  if (!bytes || !isSkinPng(bytes)) return undefined;
  const dataUrl = SKIN_DATA_URL_PREFIX + bytesToBase64(bytes);
  localStorage.setItem(PLAYER_SKIN_KEY, dataUrl);
  return dataUrl;
}
