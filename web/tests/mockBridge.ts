// A fake of the object the shell injects: commands answered by handlers, events emitted by hand.
import { act } from "@testing-library/react";
import type { BridgeEvent } from "../src/bridge";
import { bytesToBase64 } from "../src/lib/base64";

export type Handler = (args: Record<string, unknown>) => unknown;

export interface HttpRoute {
  status?: number;
  statusText?: string;
  headers?: [string, string][];
  /** Text or bytes; objects are sent as JSON. */
  body?: unknown;
  /** Makes the request fail as a refused or unreachable address would. */
  error?: string;
}

export interface MockBridge {
  calls: { command: string; args: Record<string, unknown> }[];
  handlers: Record<string, Handler>;
  /** The key-value store file's content, by key. */
  stored: Record<string, unknown>;
  /** Answers of `http.fetch` by address. */
  http: Record<string, HttpRoute | ((request: SentRequest) => HttpRoute)>;
  /** Requests made through `http.fetch`, body decoded as text. */
  requests: SentRequest[];
  emit(event: string, payload: unknown): void;
  listening(event: string): number;
  commands(): string[];
  /** Bodies of sent requests that the back end still keeps (not read yet). */
  keptBodies(): number;
}

export interface SentRequest {
  method: string;
  url: string;
  headers: [string, string][];
  body: string | null;
}

// Values cross the bridge as JSON.
const copy = (value: unknown) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));
const bodyBytes = (body: unknown): Uint8Array =>
  body instanceof Uint8Array ? body : new TextEncoder().encode(typeof body === "string" ? body : JSON.stringify(body));

export function installMockBridge(overrides: Record<string, Handler> = {}): MockBridge {
  const listeners = new Map<string, Set<(event: BridgeEvent) => void>>();
  let nextId = 1;
  const pending = new Map<number, SentRequest>();
  const answers = new Map<number, HttpRoute>();

  const bridge: MockBridge = {
    calls: [],
    stored: {},
    http: {},
    requests: [],
    handlers: {},
    emit(event, payload) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler({ event, payload });
    },
    listening: (event) => listeners.get(event)?.size ?? 0,
    commands: () => bridge.calls.map((call) => call.command),
    keptBodies: () => answers.size,
  };

  bridge.handlers = {
    "log.write": () => null,
    "app.version": () => "1.0.0",
    "app.name": () => "VovivereVU",
    "os.platform": () => "linux",
    "path.resolve_directory": ({ directory }) => `/home/user/.${String(directory)}`,
    "path.join": ({ paths }) => (paths as string[]).join("/"),
    "store.load": () => 1,
    "store.get": ({ key }) => {
      const exists = Object.hasOwn(bridge.stored, key as string);
      return { exists, value: exists ? copy(bridge.stored[key as string]) : null };
    },
    "store.set": ({ key, value }) => {
      bridge.stored[key as string] = copy(value);
      return null;
    },
    "store.has": ({ key }) => Object.hasOwn(bridge.stored, key as string),
    "store.delete": ({ key }) => delete bridge.stored[key as string],
    "event.listen": () => null,
    "updater.check": () => null,
    "discord.is_running": () => false,
    "discord.start": () => null,
    "discord.stop": () => null,
    "discord.set_activity": () => null,
    "window.is_fullscreen": () => false,
    "window.minimize": () => null,
    "window.close": () => null,
    "window.toggle_maximize": () => null,
    "window.set_fullscreen": () => null,
    "window.start_dragging": () => null,
    "window.internal_toggle_maximize": () => null,
    "http.fetch": ({ method, url, headers, body }) => {
      const id = nextId++;
      const request: SentRequest = {
        method: method as string,
        url: url as string,
        headers: headers as [string, string][],
        body: body === null ? null : new TextDecoder().decode(Uint8Array.from(atob(body as string), (c) => c.charCodeAt(0))),
      };
      pending.set(id, request);
      bridge.requests.push(request);
      return id;
    },
    "http.fetch_send": ({ rid }) => {
      const request = pending.get(rid as number)!;
      const route = bridge.http[request.url];
      if (!route) throw `url not allowed on the configured scope: ${request.url}`;
      const answer = typeof route === "function" ? route(request) : route;
      if (answer.error) throw answer.error;
      const bodyId = nextId++;
      answers.set(bodyId, answer);
      return {
        status: answer.status ?? 200,
        statusText: answer.statusText ?? "OK",
        url: request.url,
        headers: answer.headers ?? [],
        rid: bodyId,
      };
    },
    "http.fetch_read_body": ({ rid }) => {
      const answer = answers.get(rid as number);
      if (!answer) throw `request not found: ${rid}`;
      answers.delete(rid as number);
      return bytesToBase64(bodyBytes(answer.body ?? ""));
    },
    ...overrides,
  };

  window.__VOVIVEREVU__ = {
    async invoke(command, args = {}) {
      bridge.calls.push({ command, args });
      const handler = bridge.handlers[command];
      if (!handler) throw `Command ${command} not allowed by ACL`;
      return handler(args);
    },
    async listen(event, handler) {
      bridge.calls.push({ command: "event.listen", args: { event } });
      await bridge.handlers["event.listen"]?.({ event });
      const handlers = listeners.get(event) ?? new Set();
      listeners.set(event, handlers);
      handlers.add(handler);
      return () => handlers.delete(handler);
    },
  };
  return bridge;
}

export function removeMockBridge(): void {
  delete window.__VOVIVEREVU__;
}

/** Lets pending promise callbacks run, and React render what they change. */
export const settle = (rounds = 10) =>
  act(async () => {
    for (let i = 0; i < rounds; i++) await Promise.resolve();
  });
