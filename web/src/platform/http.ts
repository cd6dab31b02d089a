// Requests carried out by the back end's HTTP client (subject to its address scope).
import { invoke } from "../bridge";
import { base64ToBytes, bytesToBase64 } from "../lib/base64";
import { concatBytes } from "../lib/bytes";

export type HttpBody = string | Uint8Array | ArrayBuffer | Blob | FormData | null | undefined;

export interface HttpRequest {
  method?: string;
  headers?: Record<string, string> | [string, string][];
  body?: HttpBody;
}

interface SentAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

/** The answer of a request, with its whole body (decoded on first use). */
export class HttpResponse {
  readonly ok: boolean;
  readonly headers: Headers;
  private body?: Uint8Array<ArrayBuffer>;

  constructor(
    readonly status: number,
    readonly statusText: string,
    readonly url: string,
    headers: [string, string][],
    private readonly encodedBody: string,
  ) {
    this.ok = status >= 200 && status <= 299;
    this.headers = new Headers(headers);
  }

  async bytes(): Promise<Uint8Array<ArrayBuffer>> {
    this.body ??= base64ToBytes(this.encodedBody);
    return this.body;
  }

  async text(): Promise<string> {
    return new TextDecoder().decode(await this.bytes());
  }

  async json<T = unknown>(): Promise<T> {
    return JSON.parse(await this.text()) as T;
  }

  async blob(): Promise<Blob> {
    const type = this.headers.get("content-type") ?? "";
    return new Blob([await this.bytes()], { type });
  }
}

function blobBytes(blob: Blob): Promise<Uint8Array> {
  if (typeof blob.arrayBuffer === "function") return blob.arrayBuffer().then((buffer) => new Uint8Array(buffer));
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

const quoted = (text: string) => text.replace(/["\r\n]/g, (c) => encodeURIComponent(c));

/** A form as multipart/form-data, fields in their order. */
async function multipart(form: FormData): Promise<{ type: string; bytes: Uint8Array }> {
  const boundary = `----voviverevu${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`;
  const text = new TextEncoder();
  const parts: Uint8Array[] = [];
  for (const [name, value] of form.entries()) {
    let head = `--${boundary}\r\nContent-Disposition: form-data; name="${quoted(name)}"`;
    if (typeof value === "string") {
      parts.push(text.encode(`${head}\r\n\r\n`), text.encode(value), text.encode("\r\n"));
    } else {
      head += `; filename="${quoted(value.name)}"\r\nContent-Type: ${value.type || "application/octet-stream"}`;
      parts.push(text.encode(`${head}\r\n\r\n`), await blobBytes(value), text.encode("\r\n"));
    }
  }
  parts.push(text.encode(`--${boundary}--\r\n`));
  return { type: `multipart/form-data; boundary=${boundary}`, bytes: concatBytes(parts) };
}

async function encodeBody(body: HttpBody, headers: Headers): Promise<string | null> {
  if (body === null || body === undefined) return null;
  if (typeof body === "string") return bytesToBase64(new TextEncoder().encode(body));
  if (body instanceof Uint8Array) return bytesToBase64(body);
  if (body instanceof ArrayBuffer) return bytesToBase64(new Uint8Array(body));
  const { type, bytes } = body instanceof FormData ? await multipart(body) : { type: body.type, bytes: await blobBytes(body) };
  if (type && !headers.has("content-type")) headers.set("content-type", type);
  return bytesToBase64(bytes);
}

export async function fetch(url: string, request: HttpRequest = {}): Promise<HttpResponse> {
  const headers = new Headers(request.headers);
  const body = await encodeBody(request.body, headers);
  const rid = await invoke<number>("http.fetch", {
    method: (request.method ?? "GET").toUpperCase(),
    url,
    headers: [...headers.entries()],
    body,
  });
  const answer = await invoke<SentAnswer>("http.fetch_send", { rid });
  // The back end keeps the body until it is read: it is taken now, so that none stays there when
  // the caller looks only at the status.
  const answerBody = await invoke<string>("http.fetch_read_body", { rid: answer.rid });
  return new HttpResponse(answer.status, answer.statusText, answer.url, answer.headers, answerBody);
}
