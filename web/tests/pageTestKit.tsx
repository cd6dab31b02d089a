// Shared set-up of the page tests: stores as after start-up, animations off, the DOM's gaps filled.
import { MotionGlobalConfig } from "framer-motion";
import { vi } from "vitest";
import { AuthStore } from "../src/stores/auth";
import { OptionsStore } from "../src/stores/options";
import { RemoteConfigStore } from "../src/stores/remoteConfig";
import { NewsStore } from "../src/stores/news";
import { LoadingStore } from "../src/stores/loading";
import { ModalStore } from "../src/stores/modal";
import { NotificationStore } from "../src/stores/notification";
import { LaunchStateStore } from "../src/stores/launchState";
import { loadStorage, resetStorage } from "../src/stores/storage";
import { installMockBridge, type Handler, type MockBridge } from "./mockBridge";
import { configDocument, newsDocument } from "./fixtures";
import { CONFIG_URL, NEWS_URL } from "../src/lib/launcherUrls";
import type { RemoteConfig } from "../src/stores/remoteConfigTypes";

MotionGlobalConfig.skipAnimations = true;

const pristine = {
  auth: AuthStore.getState(),
  options: OptionsStore.getState(),
  remote: RemoteConfigStore.getState(),
  news: NewsStore.getState(),
  loading: LoadingStore.getState(),
  modal: ModalStore.getState(),
  notification: NotificationStore.getState(),
  launch: LaunchStateStore.getState(),
};

export interface PageSetup {
  config?: RemoteConfig;
  stored?: Record<string, unknown>;
  handlers?: Record<string, Handler>;
  /** The list's width as the layout would give it. */
  listWidth?: number;
}

/** Every store as a fresh page has it, and no settings file loaded. */
export function resetPageStores(): void {
  for (const [store, state] of [
    [AuthStore, pristine.auth],
    [OptionsStore, pristine.options],
    [RemoteConfigStore, pristine.remote],
    [NewsStore, pristine.news],
    [LoadingStore, pristine.loading],
    [ModalStore, pristine.modal],
    [NotificationStore, pristine.notification],
    [LaunchStateStore, pristine.launch],
  ] as const)
    (store as { setState(state: unknown, replace: true): void }).setState(state, true);
  resetStorage();
}

/** A mock bridge serving the fixture documents, and the stores filled as the start-up leaves them. */
export async function startPage({ config = configDocument(), stored = {}, handlers = {}, listWidth = 980 }: PageSetup = {}) {
  resetPageStores();

  const bridge: MockBridge = installMockBridge({
    "sysinfo.memory": () => ({ total: 17_045_651_456, available: 8e9, used: 9e9 }),
    ...handlers,
  });
  Object.assign(bridge.stored, stored);
  bridge.http[CONFIG_URL] = { body: config };
  bridge.http[NEWS_URL] = { body: newsDocument() };

  HTMLElement.prototype.scrollTo = vi.fn() as unknown as HTMLElement["scrollTo"];
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
    return this.dataset.testid === "news-list" ? listWidth : 0;
  });

  await loadStorage();
  await OptionsStore.getState().init();
  await NewsStore.getState().fetch();
  await RemoteConfigStore.getState().init();
  bridge.calls.length = 0;
  bridge.requests.length = 0;
  return bridge;
}

export const signIn = (username = "Steve") => AuthStore.setState({ user: { email: `${username.toLowerCase()}@example.org`, username } });

/** A promise with its resolve and reject at hand. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}
