// Values that come from outside the page (the launcher server's documents, the settings file,
// the back end's events) are checked here before the page reads their fields.

/** An object that is not a list. */
export const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The elements of a list that are objects; anything but a list counts as an empty one. */
export const objectsOf = <T extends object = Record<string, unknown>>(list: unknown): T[] =>
  Array.isArray(list) ? (list.filter(isRecord) as T[]) : [];

export type FieldType = "string" | "number" | "boolean";

/** An object whose fields have the given types. */
export const hasShape = <T>(value: unknown, shape: Record<keyof T & string, FieldType>): value is T =>
  isRecord(value) && Object.entries(shape).every(([field, type]) => typeof value[field] === type);
