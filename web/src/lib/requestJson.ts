import { fetch, type HttpResponse } from "../platform/http";

export interface JsonAnswer<T> {
  data?: T;
  request: HttpResponse;
}

/** Sends `body` as JSON and reads the answer as JSON; only a request that cannot be sent rejects. */
export async function requestJson<T = unknown>(url: string, method: string, body?: unknown): Promise<JsonAnswer<T>> {
  const request = await fetch(url, {
    method,
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  let data: T | undefined;
  try {
    data = await request.json<T>();
  } catch (failure) {
    console.error(failure);
  }
  return { data, request };
}
