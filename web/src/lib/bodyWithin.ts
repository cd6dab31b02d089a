import { concatBytes } from "./bytes";

/**
 * The body of a web view answer, or undefined once it proves longer than `limit` bytes: a larger
 * declared length is refused unread, and reading stops at the first byte past the limit.
 */
export async function bodyWithin(answer: Response, limit: number): Promise<Uint8Array<ArrayBuffer> | undefined> {
  const reader = answer.body?.getReader();
  if (!reader) return new Uint8Array();
  if (Number(answer.headers.get("content-length")) > limit) {
    void reader.cancel().catch(() => {});
    return undefined;
  }
  const parts: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return concatBytes(parts);
    size += value.length;
    if (size > limit) {
      void reader.cancel().catch(() => {});
      return undefined;
    }
    parts.push(value);
  }
}
