// The launch request the page sends for a server, and the launch itself.
import type { RemoteOptionalMod, ServerEntry } from "../../stores/remoteConfigTypes";
import { AuthStore } from "../../stores/auth";
import { OptionsStore } from "../../stores/options";
import { LaunchStateStore } from "../../stores/launchState";
import { clearLoading, setLoading } from "../../stores/loading";
import { showModal } from "../../stores/modal";
import { launch, type LaunchConfig } from "../../platform/launch";
import * as log from "../../platform/log";
import { resolveOptionalMods } from "./optionalMods";

export const LAUNCH_TEXTS = {
  wait: "Veuillez patienter",
  starting: "Lancement du jeu...",
  errorTitle: "Erreur",
  errorFallback: "Une erreur s'est produite lors du lancement du jeu. Veuillez réessayer ou contacter le support.",
};

export interface LaunchInputs {
  username?: string;
  server: ServerEntry;
  maxMemory: number;
  fullScreen: boolean;
  appDir: string;
  launchBehavior: string;
  optionalMods: RemoteOptionalMod[];
}

/** The `cfg` of the launch command, keys in order; a missing value leaves its key out. */
export function buildLaunchConfig({ username, server, maxMemory, fullScreen, appDir, launchBehavior, optionalMods }: LaunchInputs): LaunchConfig {
  // The server's own minecraft object, its optional mods carrying the resolved `enabled`.
  const minecraft =
    server.minecraft && Array.isArray(server.minecraft.optionalMods) ? { ...server.minecraft, optionalMods } : server.minecraft;
  return withoutUndefinedValues<LaunchConfig>({
    username,
    title: server.title,
    profile: server.profile,
    version: server.version,
    ip: server.ip,
    port: server.port,
    directConnect: server.directConnect,
    memory: maxMemory,
    fullscreen: fullScreen,
    gameDir: appDir,
    minecraft,
    after: launchBehavior,
    optionalMods,
  });
}

/** `record` without its keys whose value is undefined, the others in their order. */
function withoutUndefinedValues<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined)) as T;
}

/** The request for `server` from the current account and options. */
export function launchConfigFor(server: ServerEntry): LaunchConfig {
  const options = OptionsStore.getState();
  return buildLaunchConfig({
    username: AuthStore.getState().user?.username,
    server,
    maxMemory: options.maxMemory,
    fullScreen: options.fullScreen,
    appDir: options.appDir,
    launchBehavior: options.launchBehavior,
    optionalMods: resolveOptionalMods(server, options.optionalMods),
  });
}

// The shell's refusal of the request's own arguments speaks of the page's fields, not to the
// player: the log keeps it and the dialog shows the generic text.
const ARGUMENT_REFUSAL = "invalid args ";
const NO_USERNAME = "Launch not sent: no account is current";

/** The rejection itself when it is a text, else its message; undefined when there is none. */
function rejectionText(failure: unknown): string | undefined {
  const text =
    typeof failure === "string"
      ? failure
      : typeof failure === "object" && failure !== null && "message" in failure
        ? (failure as { message: unknown }).message
        : undefined;
  return typeof text === "string" && text !== "" ? text : undefined;
}

/** The dialog "Erreur" with the back end's text, or the generic one; a refusal goes to the log only. */
function showLaunchError(text: string | undefined): void {
  const refusal = text !== undefined && text.startsWith(ARGUMENT_REFUSAL);
  if (refusal) void log.error(`The launch request was refused: ${text}`);
  showModal({ title: LAUNCH_TEXTS.errorTitle, message: text === undefined || refusal ? LAUNCH_TEXTS.errorFallback : text });
}

/**
 * Launches the game for `server` under the loading overlay; a failure opens the error dialog.
 * Without a current account no request is sent.
 */
export async function launchGame(server: ServerEntry): Promise<void> {
  const { setDisabled } = LaunchStateStore.getState();
  setDisabled(true);
  setLoading(LAUNCH_TEXTS.wait, LAUNCH_TEXTS.starting);
  try {
    const cfg = launchConfigFor(server);
    if (cfg.username === undefined) {
      void log.error(NO_USERNAME);
      showLaunchError(undefined);
      return;
    }
    await launch(cfg);
  } catch (failure) {
    console.error(failure);
    showLaunchError(rejectionText(failure));
  } finally {
    clearLoading();
    setDisabled(false);
  }
}
