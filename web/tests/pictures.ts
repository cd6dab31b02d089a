// Picture bytes for the size checks: what a PNG's first bytes say of its size is all they read.
import { fireEvent } from "@testing-library/react";

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

const crc32 = (bytes: number[]) => (bytes.reduce((c, byte) => crcTable[(c ^ byte) & 0xff] ^ (c >>> 8), 0xffffffff) ^ 0xffffffff) >>> 0;

const uint32 = (value: number) => [value >>> 24, (value >>> 16) & 0xff, (value >>> 8) & 0xff, value & 0xff];

/** The signature and header chunk of an RGBA PNG of the given size, then `padding` zero bytes. */
export function pngHead(width: number, height: number, padding = 0): Uint8Array<ArrayBuffer> {
  const chunk = [...[0x49, 0x48, 0x44, 0x52], ...uint32(width), ...uint32(height), 8, 6, 0, 0, 0];
  const head = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...uint32(13), ...chunk, ...uint32(crc32(chunk))];
  const bytes = new Uint8Array(head.length + padding);
  bytes.set(head);
  return bytes;
}

/** A PNG that claims 20000 by 20000 pixels: 1.6 GB once decoded. */
export const PICTURE_BOMB = pngHead(20_000, 20_000);

export const JPEG_HEAD = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46]);

const uint16 = (value: number) => [value >>> 8, value & 0xff];

/** The start of a baseline JPEG of the given size: SOI, a JFIF segment, a comment, the frame header. */
export function jpegHead(width: number, height: number): Uint8Array<ArrayBuffer> {
  const jfif = [0xff, 0xe0, ...uint16(16), 0x4a, 0x46, 0x49, 0x46, 0x00, 1, 1, 0, 0, 1, 0, 1, 0, 0];
  const comment = [0xff, 0xfe, ...uint16(6), 0x73, 0x6b, 0x69, 0x6e];
  const frame = [0xff, 0xc0, ...uint16(17), 8, ...uint16(height), ...uint16(width), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1];
  return new Uint8Array([0xff, 0xd8, ...jfif, ...comment, ...frame, 0xff, 0xd9]);
}

/** Finishes loading a picture element as the browser would, with the size its header gives. */
export function pictureLoaded(picture: HTMLImageElement, width: number, height: number): void {
  Object.defineProperty(picture, "naturalWidth", { value: width, configurable: true });
  Object.defineProperty(picture, "naturalHeight", { value: height, configurable: true });
  fireEvent.load(picture);
}
