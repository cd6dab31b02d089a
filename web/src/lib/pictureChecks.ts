// Pictures from outside the page are measured before anything decodes them: a picture of a few
// kilobytes can claim a size that takes gigabytes once drawn.

export interface PictureSize {
  width: number;
  height: number;
}

/** The largest picture the page shows from outside (faces, news, server icons). */
export const PICTURE_LIMIT: PictureSize = { width: 4096, height: 4096 };

/** The sizes of a skin texture. */
export const SKIN_SIZES: readonly PictureSize[] = [
  { width: 64, height: 64 },
  { width: 64, height: 32 },
];

/** The largest skin file the page caches or sends. */
export const SKIN_MAX_BYTES = 1024 * 1024;

export const fitsPictureLimit = ({ width, height }: PictureSize) =>
  width <= PICTURE_LIMIT.width && height <= PICTURE_LIMIT.height;

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
// The signature, then the first chunk: its length (13), "IHDR", the width and the height.
const IHDR = [0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52];
const PNG_HEAD_BYTES = 24;

export const isPng = (bytes: Uint8Array) => PNG_SIGNATURE.every((byte, index) => bytes[index] === byte);

/** The size a PNG's header gives, or undefined for bytes that do not start as a PNG. */
export function pngSize(bytes: Uint8Array): PictureSize | undefined {
  if (bytes.length < PNG_HEAD_BYTES || !isPng(bytes)) return undefined;
  if (!IHDR.every((byte, index) => bytes[PNG_SIGNATURE.length + index] === byte)) return undefined;
  const view = new DataView(bytes.buffer, bytes.byteOffset, PNG_HEAD_BYTES);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

const JPEG_START = [0xff, 0xd8, 0xff];
// The frame headers that carry a JPEG's size: SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
const isFrameHeader = (marker: number) => marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker);
// Markers that stand alone, without a length: TEM and RST0 to RST7.
const standsAlone = (marker: number) => marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7);

export const isJpeg = (bytes: Uint8Array) => JPEG_START.every((byte, index) => bytes[index] === byte);

/** The size a JPEG's frame header gives, or undefined for bytes that do not hold one. */
export function jpegSize(bytes: Uint8Array): PictureSize | undefined {
  if (!isJpeg(bytes)) return undefined;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  let at = 2;
  while (at + 4 <= bytes.length) {
    if (bytes[at] !== 0xff) return undefined;
    const marker = bytes[at + 1];
    if (marker === 0xff) {
      at += 1; // fill byte
      continue;
    }
    if (standsAlone(marker)) {
      at += 2;
      continue;
    }
    if (marker === 0xd9 || marker === 0xda) return undefined; // the end, or the image data before any frame
    const length = view.getUint16(at + 2);
    if (isFrameHeader(marker)) {
      if (length < 7 || at + 9 > bytes.length) return undefined;
      return { width: view.getUint16(at + 7), height: view.getUint16(at + 5) };
    }
    at += 2 + length;
  }
  return undefined;
}

export const isSkinSize = (size: PictureSize | undefined) =>
  size !== undefined && SKIN_SIZES.some(({ width, height }) => size.width === width && size.height === height);

/**
 * Why a picked file cannot serve as a skin, or undefined when it can: a PNG or a JPEG of a skin's
 * size, at most 1 MiB. A JPEG is sent as it is, under the PNG's name and type.
 */
export type SkinFault = "tooLarge" | "notPicture" | "wrongSize";

export function skinFault(bytes: Uint8Array): SkinFault | undefined {
  if (bytes.length > SKIN_MAX_BYTES) return "tooLarge";
  const size = isPng(bytes) ? pngSize(bytes) : isJpeg(bytes) ? jpegSize(bytes) : null;
  if (size === null) return "notPicture";
  return isSkinSize(size) ? undefined : "wrongSize";
}
