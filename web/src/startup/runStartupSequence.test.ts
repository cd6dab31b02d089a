import { beforeEach, describe, expect, it, vi } from "vitest";
import { installMockBridge, type MockBridge } from "../../tests/mockBridge";
import { resetPageStores } from "../../tests/pageTestKit";
import { CONFIG_URL, NEWS_URL } from "../lib/launcherUrls";
import { runStartupSequence } from "./runStartupSequence";
import { LoadingStore } from "../stores/loading";
import { ModalStore } from "../stores/modal";
import { NotificationStore } from "../stores/notification";
import { OptionsStore } from "../stores/options";
import { AuthStore } from "../stores/auth";
import { NewsStore } from "../stores/news";
import { RemoteConfigStore } from "../stores/remoteConfig";


const rpc = { clientId: "", stateText: "Dans le launcher", largeImage: "logo_512x512", largeText: "VovivereVU", details: "En jeu" };

function launcherServer(bridge: MockBridge, config: object = { discordRpc: rpc, servers: [] }) {
  bridge.http[CONFIG_URL] = { body: config };
  bridge.http[NEWS_URL] = { body: [{ title: "t", lore: "l", image: "i", link: "k" }] };
}

/** Runs the sequence, recording every title and sub-text the overlay shows. */
async function run(bridge: MockBridge) {
  const shown: string[] = [];
  const unsubscribe = LoadingStore.subscribe((state) => {
    const line = state.status ? `${state.text} / ${state.subText}` : "hidden";
    if (shown[shown.length - 1] !== line) shown.push(line);
  });
  const navigate = vi.fn();
  let unsubscribers: (() => void)[] | undefined;
  await runStartupSequence({ navigate, address: () => "/onboard", keepUnsubscribers: (list) => (unsubscribers = list) });
  unsubscribe();
  const logs = bridge.calls.filter((call) => call.command === "log.write").map((call) => `${call.args.level}: ${call.args.message}`);
  return { shown, logs, navigate, unsubscribers };
}

const NORMAL_ORDER = [
  "Veuillez patienter / Chargement des paramètres...",
  "Veuillez patienter / Initialisation de l'authentification...",
  "Veuillez patienter / Récupération des actualités...",
  "Veuillez patienter / Récupération à distance...",
  "Veuillez patienter / Finalisation...",
  "hidden",
];

const failureDialog = () => {
  const { status, title, message, force, bg, action } = ModalStore.getState();
  return { status, title, message, force, bg, hasAction: typeof action === "function" };
};

describe("runStartupSequence", () => {
  beforeEach(resetPageStores);

  it("brings the page up in order and subscribes to the back end's events last", async () => {
    const bridge = installMockBridge();
    launcherServer(bridge);
    const { shown, logs, navigate, unsubscribers } = await run(bridge);

    expect(shown).toEqual(NORMAL_ORDER);
    expect(logs).toEqual([
      "info: Checking updates",
      "info: Loading storage",
      "info: Initializing Discord RPC",
      "info: Discord RPC initialized",
    ]);
    const order = bridge.commands().filter((command) => !command.startsWith("log.") && !command.startsWith("http.fetch_"));
    expect(order).toEqual([
      "updater.check",
      "store.load",
      "store.get",
      "path.resolve_directory",
      "path.join",
      "app.version",
      "path.join",
      "store.get",
      "store.set",
      "store.set",
      "http.fetch",
      "http.fetch",
      "discord.is_running",
      "discord.start",
      "discord.set_activity",
      "event.listen",
      "event.listen",
    ]);
    expect(bridge.calls.find((call) => call.command === "store.load")?.args).toEqual({ path: "storage.json", autoSave: true });
    expect(bridge.requests.map((request) => request.url)).toEqual([NEWS_URL, CONFIG_URL]);
    expect(bridge.calls.filter((call) => call.command === "event.listen").map((call) => call.args.event)).toEqual(["progress", "crash"]);
    expect(NewsStore.getState().newses).toHaveLength(1);
    expect(RemoteConfigStore.getState().config.discordRpc).toEqual(rpc);
    expect(ModalStore.getState().status).toBe(false);
    expect(navigate).not.toHaveBeenCalled();

    expect(unsubscribers).toHaveLength(2);
    expect(bridge.listening("progress")).toBe(1);
    unsubscribers!.forEach((unsubscribe) => unsubscribe());
    expect(bridge.listening("progress") + bridge.listening("crash")).toBe(0);
  });

  it("goes on to the home page when the accounts step leaves a current account", async () => {
    const bridge = installMockBridge();
    launcherServer(bridge);
    const account = { email: "a@b.c", username: "alice", access_token: "t" };
    AuthStore.setState({ init: async () => AuthStore.setState({ users: [account], user: account }) });
    const { navigate } = await run(bridge);
    expect(navigate).toHaveBeenCalledWith("/home");
  });

  it("installs an offered update with its progress and restarts, doing nothing else", async () => {
    const bridge = installMockBridge();
    launcherServer(bridge);
    const progress: [number, number][] = [];
    bridge.handlers["updater.check"] = () => ({ rid: 7, version: "1.1.0", currentVersion: "1.0.0", date: "2024-02-18", body: "notes" });
    bridge.handlers["updater.download_and_install"] = ({ rid }) => {
      expect(rid).toBe(7);
      bridge.emit("updater-download", { event: "Started", data: { contentLength: 1000 } });
      progress.push([LoadingStore.getState().currentProgress, LoadingStore.getState().maxProgress]);
      bridge.emit("updater-download", { event: "Progress", data: { chunkLength: 300 } });
      progress.push([LoadingStore.getState().currentProgress, LoadingStore.getState().maxProgress]);
      bridge.emit("updater-download", { event: "Progress", data: { chunkLength: 700 } });
      progress.push([LoadingStore.getState().currentProgress, LoadingStore.getState().maxProgress]);
      bridge.emit("updater-download", { event: "Finished" });
      return null;
    };
    bridge.handlers["process.restart"] = () => new Promise(() => {});
    const sequence = run(bridge);
    await vi.waitFor(() => expect(bridge.commands()).toContain("process.restart"));

    expect(progress).toEqual([
      [0, 0],
      [300, 1000],
      [1000, 1000],
    ]);
    expect(LoadingStore.getState()).toMatchObject({ status: true, text: "Mise à jour", subText: "Téléchargement de la mise à jour..." });
    expect(bridge.calls.find((call) => call.args.message?.toString().startsWith("found update"))?.args.message).toBe(
      "found update 1.1.0 from 2024-02-18 with notes notes",
    );
    expect(bridge.listening("updater-download")).toBe(0);
    expect(bridge.commands()).not.toContain("store.load");
    void sequence;
  });

  it("without a total size the update's progress has no maximum", async () => {
    const bridge = installMockBridge();
    bridge.handlers["updater.check"] = () => ({ rid: 1, version: "2.0.0", currentVersion: "1.0.0", date: "d", body: "b" });
    bridge.handlers["updater.download_and_install"] = () => {
      bridge.emit("updater-download", { event: "Started", data: { contentLength: null } });
      bridge.emit("updater-download", { event: "Progress", data: { chunkLength: 50 } });
      return null;
    };
    bridge.handlers["process.restart"] = () => null;
    await run(bridge);
    expect(LoadingStore.getState()).toMatchObject({ currentProgress: 50, maxProgress: 0 });
    expect(bridge.commands()).not.toContain("store.load");
  });

  const failures: [string, (bridge: MockBridge) => void, string][] = [
    ["the update check", (b) => (b.handlers["updater.check"] = () => Promise.reject("network unreachable")), "network unreachable"],
    [
      "the update download",
      (b) => {
        b.handlers["updater.check"] = () => ({ rid: 1, version: "2", currentVersion: "1", date: "d", body: "b" });
        b.handlers["updater.download_and_install"] = () => Promise.reject("signature rejected");
      },
      "signature rejected",
    ],
    ["loading the store file", (b) => (b.handlers["store.load"] = () => Promise.reject("cannot read storage.json")), "cannot read storage.json"],
    [
      "the options",
      () => OptionsStore.setState({ init: () => Promise.reject(new Error("options unreadable")) }),
      "options unreadable",
    ],
    ["sending the news request", (b) => (b.http[NEWS_URL] = { error: "connection refused" }), "connection refused"],
    ["a news body that is not JSON", (b) => (b.http[NEWS_URL] = { body: "<html>" }), "JSON"],
    ["a configuration status 500", (b) => (b.http[CONFIG_URL] = { status: 500 }), "Could not fetch the data"],
    ["a configuration that is not JSON", (b) => (b.http[CONFIG_URL] = { body: "{" }), "JSON"],
    [
      "subscribing to crash",
      (b) => (b.handlers["event.listen"] = ({ event }) => (event === "crash" ? Promise.reject("Command event.listen not allowed by ACL") : null)),
      "Command event.listen not allowed by ACL",
    ],
  ];

  it.each(failures)("a failure of %s ends in the forced dialog", async (_, breakIt, text) => {
    const bridge = installMockBridge();
    launcherServer(bridge);
    breakIt(bridge);
    const { logs, unsubscribers } = await run(bridge);

    expect(logs.filter((line) => line.startsWith("error:"))).toHaveLength(1);
    expect(logs.find((line) => line.startsWith("error:"))).toMatch(/^error: Error initializing frontend: /);
    expect(logs.find((line) => line.startsWith("error:"))).toContain(text);
    expect(failureDialog()).toEqual({
      status: true,
      title: "Erreur",
      message: "Une erreur s'est produite lors de l'initialisation. Veuillez réessayer ou contacter le support.",
      force: true,
      bg: true,
      hasAction: true,
    });
    expect(unsubscribers).toBeUndefined();
    expect(bridge.listening("progress") + bridge.listening("crash")).toBe(0);
  });

  it("the failure dialog's action reloads the page", async () => {
    const bridge = installMockBridge();
    bridge.handlers["updater.check"] = () => Promise.reject("offline");
    await run(bridge);
    const reload = vi.fn();
    const location = window.location;
    Object.defineProperty(window, "location", { configurable: true, value: { ...location, reload } });
    try {
      await ModalStore.getState().action!();
    } finally {
      Object.defineProperty(window, "location", { configurable: true, value: location });
    }
    expect(reload).toHaveBeenCalledOnce();
  });

  it("a news answer with an error status is only notified", async () => {
    const bridge = installMockBridge();
    launcherServer(bridge);
    bridge.http[NEWS_URL] = { status: 404 };
    const { shown } = await run(bridge);
    expect(shown).toEqual(NORMAL_ORDER);
    expect(NotificationStore.getState().notis.map((noti) => noti.text)).toEqual(["Could not fetch news."]);
    expect(ModalStore.getState().status).toBe(false);
  });

  it("with the presence option off, nothing about Discord happens", async () => {
    const bridge = installMockBridge();
    launcherServer(bridge);
    bridge.stored.options = { discordRpc: false };
    const { logs, shown } = await run(bridge);
    expect(bridge.commands().filter((command) => command.startsWith("discord."))).toEqual([]);
    expect(logs.filter((line) => line.includes("Discord"))).toEqual([]);
    expect(shown).toEqual(NORMAL_ORDER);
  });
});

describe("the presence at start-up", () => {
  beforeEach(resetPageStores);

  const discordCalls = (bridge: MockBridge) =>
    bridge.calls.filter((call) => call.command.startsWith("discord.")).map((call) => [call.command, call.args]);

  it.each([
    ["an empty id", "", DISCORD_CLIENT_ID],
    ["no id", undefined, DISCORD_CLIENT_ID],
    ["its own id", "1234567890123456789", "1234567890123456789"],
  ])("a configuration with %s starts under %s", async (_, clientId, expected) => {
    const bridge = installMockBridge();
    launcherServer(bridge, { discordRpc: { ...rpc, clientId } });
    await run(bridge);
    expect(discordCalls(bridge).find(([command]) => command === "discord.start")).toEqual(["discord.start", { clientId: expected }]);
  });

  it("stops a running thread before starting, and sends the activity as JSON text in its order", async () => {
    const bridge = installMockBridge({ "discord.is_running": () => true });
    launcherServer(bridge, { discordRpc: { stateText: "s", largeText: "lt", details: "d" } });
    vi.spyOn(Date, "now").mockReturnValue(1700000000000);
    await run(bridge);
    const calls = discordCalls(bridge);
    expect(calls.map(([command]) => command)).toEqual(["discord.is_running", "discord.stop", "discord.start", "discord.set_activity"]);
    expect((calls[3][1] as { activity: string }).activity).toBe(
      '{"assets":{"large_text":"lt"},"details":"d","state":"s","timestamps":{"start":1700000000000}}',
    );
  });

  it.each([
    ["a configuration without discordRpc", (b: MockBridge) => launcherServer(b, { servers: [] }), "No Discord activity is configured"],
    [
      "a presence plugin that fails",
      (b: MockBridge) => {
        launcherServer(b);
        b.handlers["discord.start"] = () => Promise.reject("no Discord client");
      },
      "no Discord client",
    ],
  ])("%s is logged and the start-up completes", async (_, setUp, text) => {
    const bridge = installMockBridge();
    setUp(bridge);
    const { logs, shown } = await run(bridge);
    expect(logs).toContain(`error: Error initializing Discord RPC: ${text}`);
    expect(logs).not.toContain("info: Discord RPC initialized");
    expect(shown).toEqual(NORMAL_ORDER);
    expect(ModalStore.getState().status).toBe(false);
  });
});
