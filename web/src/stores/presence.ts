// Discord Rich Presence through the back end's presence plugin.
import * as discord from "../platform/discord";
import * as log from "../platform/log";
import { errorText } from "../bridge";
import { RemoteConfigStore } from "./remoteConfig";
import type { DiscordRpcConfig } from "./remoteConfigTypes";

/** Starts the presence thread for `clientId`, stopping a running one first. */
export async function startDiscordPresence(clientId: string): Promise<void> {
  if (await discord.isRunning()) await discord.stop();
  await discord.start(clientId);
}

export const stopDiscordPresence = () => discord.stop();

/** Shows the configured activity, timed from now. */
export async function setDiscordActivity(rpc: DiscordRpcConfig | undefined): Promise<void> {
  if (!rpc || typeof rpc !== "object") throw new Error("No Discord activity is configured");
  const activity = {
    assets: { large_image: rpc.largeImage, large_text: rpc.largeText },
    details: rpc.details,
    state: rpc.stateText,
    timestamps: { start: Date.now() },
  };
  // JSON.stringify leaves out the members whose value is undefined.
  await discord.setActivity(JSON.stringify(activity));
}

/** The settings' switch: on, presence with the built-in application id and the remote activity; off, none. */
export async function switchDiscordPresence(on: boolean): Promise<void> {
  if (on) {
    await startDiscordPresence(DISCORD_CLIENT_ID);
    await setDiscordActivity(RemoteConfigStore.getState().config.discordRpc);
  } else {
    await stopDiscordPresence();
  }
}

/** The start-up step: presence from the remote configuration; failures are logged only. */
export async function initDiscordPresence(rpc: DiscordRpcConfig | undefined): Promise<void> {
  void log.info("Initializing Discord RPC");
  try {
    const clientId = typeof rpc?.clientId === "string" && rpc.clientId !== "" ? rpc.clientId : DISCORD_CLIENT_ID;
    await startDiscordPresence(clientId);
    await setDiscordActivity(rpc);
    void log.info("Discord RPC initialized");
  } catch (failure) {
    void log.error(`Error initializing Discord RPC: ${errorText(failure)}`);
  }
}
