// The longest texts the page takes from outside (the website's answers, the launcher server's
// documents), each far above any real value. Texts that are shown are cut to their limit; names
// and addresses, which a cut would turn into other ones, are refused.

export const TEXT_LIMITS = {
  /** A player name has at most 16 characters in the game. */
  userName: 64,
  /** An access token: a signed token runs to a few hundred characters. */
  token: 16_384,
  /** A title is one line of a card or a button. */
  title: 200,
  /** A description, a news text: many screens of text. */
  description: 10_000,
  /** An address: 8 KiB is already more than most servers take in a request line. */
  address: 8_192,
} as const;

export type TextKind = keyof typeof TEXT_LIMITS;

/** How a text over its limit is taken: cut, or refused as if absent. */
const CUT: Record<TextKind, boolean> = { userName: false, token: false, title: true, description: true, address: false };

const fitsTextLimit = (text: string, kind: TextKind) => text.length <= TEXT_LIMITS[kind];

/** A text within its limit. */
export const isTextWithin = (value: unknown, kind: TextKind): value is string =>
  typeof value === "string" && fitsTextLimit(value, kind);

/** The first `limit` UTF-16 units of a text, never splitting a surrogate pair. */
function cut(text: string, limit: number): string {
  const end = /[\uD800-\uDBFF]/.test(text[limit - 1] ?? "") ? limit - 1 : limit;
  return text.slice(0, end);
}

/** A text field of an outside document as the page takes it; a value that is no text is left as it is. */
function limitedText(value: unknown, kind: TextKind): unknown {
  if (typeof value !== "string" || fitsTextLimit(value, kind)) return value;
  return CUT[kind] ? cut(value, TEXT_LIMITS[kind]) : undefined;
}

/** A copy of a record with the given text fields limited; a refused field is left out. */
export function withLimitedTexts(record: Record<string, unknown>, fields: Record<string, TextKind>): Record<string, unknown> {
  const limited = { ...record };
  for (const [field, kind] of Object.entries(fields)) {
    if (!Object.hasOwn(record, field)) continue;
    const value = limitedText(record[field], kind);
    if (value === undefined) delete limited[field];
    else limited[field] = value;
  }
  return limited;
}
