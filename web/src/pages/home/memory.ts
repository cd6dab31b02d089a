// The memory slider's range and label, in 512 MB units.

const GIB = 1024 * 1024 * 1024;

/** The machine's memory in whole GiB, rounded down. */
export const wholeGiB = (totalBytes: number) => Math.floor(totalBytes / GIB);

/** From one unit to twice the whole GiB. */
export const memoryRange = (gib: number) => ({ min: 1, max: 2 * gib });

/** "N.N GB" for a count of 512 MB units. */
export const memoryLabel = (units: number) => `${((units * 512) / 1024).toFixed(1)} GB`;
