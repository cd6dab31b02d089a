// Brings the page up at each document load, in order; a step the page cannot do without ends
// in a dialog whose button reloads the page.
import type { Unlisten } from "../bridge";
import { errorText } from "../bridge";
import * as log from "../platform/log";
import { reloadPage } from "../lib/reloadPage";
import { loadStorage } from "../stores/storage";
import { clearLoading, setLoading } from "../stores/loading";
import { showModal } from "../stores/modal";
import { OptionsStore } from "../stores/options";
import { AuthStore } from "../stores/auth";
import { NewsStore } from "../stores/news";
import { RemoteConfigStore } from "../stores/remoteConfig";
import { initDiscordPresence } from "../stores/presence";
import { selfUpdate } from "./selfUpdate";
import { subscribeBackendEvents } from "./backendEvents";

const WAIT = "Veuillez patienter";

export const STARTUP_FAILED = {
  title: "Erreur",
  message: "Une erreur s'est produite lors de l'initialisation. Veuillez réessayer ou contacter le support.",
};

export interface StartupHooks {
  /** Moves the page to another route. */
  navigate(to: string): unknown;
  /** The current address: path, query and fragment. */
  address(): string;
  /** Receives the event subscriptions' unsubscribe functions. */
  keepUnsubscribers(unsubscribers: Unlisten[]): void;
}

async function steps({ navigate, address, keepUnsubscribers }: StartupHooks): Promise<void> {
  if (await selfUpdate()) return;

  void log.info("Loading storage");
  await loadStorage();

  setLoading(WAIT, "Chargement des paramètres...");
  await OptionsStore.getState().init();

  setLoading(WAIT, "Initialisation de l'authentification...");
  await AuthStore.getState().init();
  const { user, users } = AuthStore.getState();
  if (user && users.length > 0 && !address().includes("/home")) await navigate("/home");

  setLoading(WAIT, "Récupération des actualités...");
  await NewsStore.getState().fetch();

  setLoading(WAIT, "Récupération à distance...");
  await RemoteConfigStore.getState().init();

  if (OptionsStore.getState().discordRpc) await initDiscordPresence(RemoteConfigStore.getState().config.discordRpc);

  setLoading(WAIT, "Finalisation...");
  keepUnsubscribers(await subscribeBackendEvents());

  clearLoading();
}

export async function runStartupSequence(hooks: StartupHooks): Promise<void> {
  try {
    await steps(hooks);
  } catch (failure) {
    void log.error(`Error initializing frontend: ${errorText(failure)}`);
    showModal({ ...STARTUP_FAILED, force: true, bg: true, action: reloadPage });
  }
}
