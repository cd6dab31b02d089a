// Requests carried out by the back end's HTTP client (subject to its address scope).
import { invoke } from "../bridge";
import { base64ToBytes, bytesToBase64 } from "../lib/base64";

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

/** The answer of a request; the body is read from the back end on first use. */
export class HttpResponse {
  readonly ok: boolean;
  readonly headers: Headers;
  private body?: Promise<Uint8Array<ArrayBuffer>>;

  constructor(
    readonly status: number,
    readonly statusText: string,
    readonly url: string,
    headers: [string, string][],
    private readonly bodyRid: number,
  ) {
    this.ok = status >= 200 && status <= 299;
    this.headers = new Headers(headers);
  }

  bytes(): Promise<Uint8Array<ArrayBuffer>> {
    this.body ??= invoke<string>("http.fetch_read_body", { rid: this.bodyRid }).then(base64ToBytes);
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

async function encodeBody(body: HttpBody, headers: Headers): Promise<string | null> {
  if (body === null || body === undefined) return null;
  if (typeof body === "string") return bytesToBase64(new TextEncoder().encode(body));
  if (body instanceof Uint8Array) return bytesToBase64(body);
  if (body instanceof ArrayBuffer) return bytesToBase64(new Uint8Array(body));
  // Blobs and forms: let the platform serialise them (a form gets its multipart boundary).
  const encoded = new Response(body);
  const type = encoded.headers.get("content-type");
  if (type && !headers.has("content-type")) headers.set("content-type", type);
  return bytesToBase64(new Uint8Array(await encoded.arrayBuffer()));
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
  return new HttpResponse(answer.status, answer.statusText, answer.url, answer.headers, answer.rid);
}
