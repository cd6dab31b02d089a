// The page's one door to the back end: the object the shell injects at document start.

export interface BridgeEvent<T = unknown> {
  event: string;
  payload: T;
}

export type Unlisten = () => void;

interface Transport {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: BridgeEvent) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __VOVIVEREVU__?: Transport;
  }
}

export const BRIDGE_MISSING = "the launcher bridge is not available";

function transport(): Transport {
  const bridge = window.__VOVIVEREVU__;
  if (!bridge) throw BRIDGE_MISSING;
  return bridge;
}

/** Calls a back-end command; rejects with the back end's error text. */
export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await transport().invoke(command, args)) as T;
}

/** Subscribes to a back-end event; resolves with the function that ends the subscription. */
export async function listen<T = unknown>(event: string, handler: (event: BridgeEvent<T>) => void): Promise<Unlisten> {
  return transport().listen(event, handler as (event: BridgeEvent) => void);
}

/** The text of a failure: the failure itself when it is a text, else its message. */
export function errorText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  if (failure && typeof failure === "object" && "message" in failure) return String((failure as { message: unknown }).message);
  return String(failure);
}
