/** A text field of a remote document as shown: the text, or an empty one for any other value. */
export const textOf = (value: unknown) => (typeof value === "string" ? value : "");
