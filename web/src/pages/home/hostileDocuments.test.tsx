// The home page under documents of a hostile launcher server (every list the page reads with
// entries that are not objects, every field it reads of a type it does not expect) and under a
// damaged settings file.
import { describe, expect, it } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { RouterProvider, createMemoryHistory, createRootRoute, createRoute, createRouter, Outlet } from "@tanstack/react-router";
import { HomeLayout } from "./HomeLayout";
import { ServerPage } from "./ServerPage";
import { SettingsPage } from "./SettingsPage";
import { PageLayers } from "../../components/layers/PageLayers";
import { NewsStore } from "../../stores/news";
import { OptionsStore } from "../../stores/options";
import { NEWS_URL } from "../../lib/launcherUrls";
import { configDocument, newsDocument } from "../../../tests/fixtures";
import { signIn, startPage } from "../../../tests/pageTestKit";
import { NOT_OBJECTS } from "../../../tests/wrongTypes";
import type { MockBridge } from "../../../tests/mockBridge";
import type { RemoteConfig } from "../../stores/remoteConfigTypes";

type Json = Record<string, unknown>;
interface Documents {
  config: Json & { servers: Json[]; about: Json };
  news: Json[];
}

// Each case draws the whole home layout; on a busy machine the first one alone can take seconds.
const WHOLE_PAGE_TIMEOUT = 20_000;

const TITLES = ["Survie", "Créatif", "Aventure"];
const MOD_NAMES = ["Sodium", "Minimap"];
const NEWS_COUNT = newsDocument().length;

const survie = (documents: Documents) => documents.config.servers[0];
const survieMods = (documents: Documents) => (survie(documents).minecraft as Json).optionalMods as Json[];

interface Case {
  name: string;
  spoil(documents: Documents, bad: unknown): void;
  /** The settings page rather than the server page. */
  settings?: boolean;
  /** What the server bar lists; none means no card and no launch. */
  titles?(bad: unknown): string[];
  /** The rows of the optional-mods dialog. */
  mods?(bad: unknown): string[];
  news?: number;
}

/** A text field shows a text as it is and anything else as its fall-back. */
const shown = (bad: unknown, fallback: string) => (typeof bad === "string" ? bad : fallback);

// Each list with bad entries around its real ones, each list replaced, each field replaced.
const CASES: Case[] = [
  { name: "entries of servers", spoil: (d, bad) => (d.config.servers = [bad, ...d.config.servers, bad] as Json[]) },
  { name: "entries of optionalMods", spoil: (d, bad) => ((survie(d).minecraft as Json).optionalMods = [bad, ...survieMods(d), bad]) },
  { name: "entries of the news", spoil: (d, bad) => (d.news = [bad, ...d.news, bad] as Json[]) },
  { name: "servers", spoil: (d, bad) => (d.config.servers = bad as Json[]), titles: () => [] },
  { name: "optionalMods", spoil: (d, bad) => ((survie(d).minecraft as Json).optionalMods = bad), mods: () => [] },
  { name: "the news", spoil: (d, bad) => (d.news = bad as Json[]), news: 0 },
  ...["icon", "profile", "description", "videoUrl"].map((field) => ({
    name: `a server's ${field}`,
    spoil: (d: Documents, bad: unknown) => (survie(d)[field] = bad),
  })),
  {
    name: "a server's title",
    spoil: (d, bad) => (survie(d).title = bad),
    titles: (bad) => [shown(bad, "Serveur sans nom"), ...TITLES.slice(1)],
  },
  { name: "a server's minecraft", spoil: (d, bad) => (survie(d).minecraft = bad), mods: () => [] },
  ...["fileName", "default"].map((field) => ({
    name: `a mod's ${field}`,
    spoil: (d: Documents, bad: unknown) => (survieMods(d)[0][field] = bad),
  })),
  { name: "a mod's name", spoil: (d, bad) => (survieMods(d)[0].name = bad), mods: (bad) => [shown(bad, ""), "Minimap"] },
  ...["image", "link", "lore", "title"].map((field) => ({
    name: `a news item's ${field}`,
    spoil: (d: Documents, bad: unknown) => (d.news[0][field] = bad),
  })),
  ...["about", "website"].map((field) => ({
    name: field,
    spoil: (d: Documents, bad: unknown) => (d.config[field] = bad),
    settings: true,
  })),
  ...["title", "description"].map((field) => ({
    name: `about's ${field}`,
    spoil: (d: Documents, bad: unknown) => (d.config.about[field] = bad),
    settings: true,
  })),
];

const TABLE = CASES.flatMap((entry) => NOT_OBJECTS.map(([valueName, bad]) => ({ ...entry, valueName, bad })));

async function startWith(spoil: Case["spoil"], bad: unknown) {
  const documents = { config: configDocument(), news: newsDocument() } as unknown as Documents;
  spoil(documents, bad);
  const bridge = await startPage({ config: documents.config as unknown as RemoteConfig });
  // The news as the start-up's first fetch leaves them.
  NewsStore.setState({ newses: [] });
  bridge.http[NEWS_URL] = { body: JSON.stringify(documents.news) };
  await NewsStore.getState().fetch();
  signIn();
  bridge.handlers.launch = () => null;
  return bridge;
}

function renderHome(path: string) {
  const root = createRootRoute({ component: Outlet });
  const home = createRoute({ getParentRoute: () => root, path: "/home", component: HomeLayout });
  const tree = root.addChildren([
    home.addChildren([
      createRoute({ getParentRoute: () => home, path: "/", component: ServerPage }),
      createRoute({ getParentRoute: () => home, path: "/settings", component: SettingsPage }),
    ]),
  ]);
  const router = createRouter({ routeTree: tree, history: createMemoryHistory({ initialEntries: [path] }) });
  render(
    <>
      <RouterProvider router={router} />
      <PageLayers />
    </>,
  );
}

const launchRequests = (bridge: MockBridge) =>
  bridge.calls.filter((call) => call.command === "launch").map((call) => (call.args as { cfg: Json }).cfg);

async function checkServerPage(bridge: MockBridge, entry: Case, bad: unknown) {
  const titles = entry.titles?.(bad) ?? TITLES;
  const mods = entry.mods?.(bad) ?? MOD_NAMES;
  const news = entry.news ?? NEWS_COUNT;
  const bar = [...document.querySelectorAll("button[aria-pressed]")];
  expect(bar.map((button) => button.textContent)).toEqual(titles);
  expect(within(screen.getByTestId("news-list")).queryAllByRole("article")).toHaveLength(news);
  if (titles.length === 0) {
    expect(screen.queryByRole("button", { name: "Lancer" })).not.toBeInTheDocument();
    return;
  }

  fireEvent.click(screen.getByRole("button", { name: "Mods optionnels" }));
  const dialog = await screen.findByRole("dialog", { name: "Mods Optionnels" });
  const rows = within(dialog).getAllByRole("listitem");
  if (mods.length === 0) expect(rows.map((row) => row.textContent)).toEqual(["Aucun mod trouvé"]);
  else expect(rows.map((row) => row.textContent)).toEqual(mods);
  fireEvent.click(screen.getByTestId("mods-backdrop"));
  await waitFor(() => expect(screen.queryByTestId("mods-backdrop")).not.toBeInTheDocument());

  fireEvent.click(screen.getByRole("button", { name: "Lancer" }));
  await waitFor(() => expect(launchRequests(bridge)).toHaveLength(1));
  await waitFor(() => expect(screen.getByRole("button", { name: "Lancer" })).toBeEnabled());
  const [cfg] = launchRequests(bridge);
  const sent = cfg.optionalMods as Json[];
  expect(sent).toHaveLength(mods.length);
  expect(sent.every((mod) => typeof mod === "object" && mod !== null && !Array.isArray(mod))).toBe(true);
  const minecraft = cfg.minecraft as Json | null;
  if (Array.isArray(minecraft?.optionalMods)) expect(minecraft.optionalMods).toEqual(sent);
}

describe("a hostile configuration or news document", { timeout: WHOLE_PAGE_TIMEOUT }, () => {
  it.each(TABLE)("$name as $valueName: the page keeps its header, shows the real entries and launches them", async (entry) => {
    const bridge = await startWith(entry.spoil, entry.bad);
    renderHome(entry.settings ? "/home/settings" : "/home");

    expect(await screen.findByRole("banner")).toBeInTheDocument();
    expect(screen.queryByText("Something went wrong!")).not.toBeInTheDocument();
    if (entry.settings) expect(screen.getByRole("heading", { name: "À propos du lanceur" })).toBeInTheDocument();
    else await checkServerPage(bridge, entry, entry.bad);
  });

  it("launches the real entries themselves, each mod with its default", async () => {
    const bad = (d: Documents) => {
      (survie(d).minecraft as Json).optionalMods = ["x", ...survieMods(d), [1]];
      d.config.servers = [null, ...d.config.servers, 7] as Json[];
    };
    const bridge = await startWith(bad, undefined);
    renderHome("/home");
    fireEvent.click(await screen.findByRole("button", { name: "Lancer" }));
    await waitFor(() => expect(launchRequests(bridge)).toHaveLength(1));
    await waitFor(() => expect(screen.getByRole("button", { name: "Lancer" })).toBeEnabled());
    const mods = [
      { fileName: "sodium.jar", name: "Sodium", default: true, enabled: true },
      { fileName: "minimap.jar.ignored", name: "Minimap.ignored", default: false, enabled: false },
    ];
    expect(launchRequests(bridge)[0]).toMatchObject({ title: "Survie", profile: "survie", optionalMods: mods, minecraft: { optionalMods: mods } });
  });
});

describe("a damaged settings file", { timeout: WHOLE_PAGE_TIMEOUT }, () => {
  const realChoice = { fileName: "minimap.jar.ignored", enabled: true, profile: "survie" };
  const wrongChoices: [string, unknown][] = [
    ...NOT_OBJECTS,
    ["a choice without a text fileName", { fileName: 7, enabled: false, profile: "survie" }],
    ["a choice whose enabled is no boolean", { fileName: "sodium.jar", enabled: "no", profile: "survie" }],
    ["a choice without a profile", { fileName: "sodium.jar", enabled: false }],
  ];

  it.each(wrongChoices)("a stored choice that is %s is passed over", async (_, wrong) => {
    const bridge = await startWith(() => {}, undefined);
    bridge.stored.options = { optionalMods: [wrong, realChoice, wrong] };
    await OptionsStore.getState().init();
    renderHome("/home");

    fireEvent.click(await screen.findByRole("button", { name: "Mods optionnels" }));
    const dialog = await screen.findByRole("dialog", { name: "Mods Optionnels" });
    expect(within(dialog).getAllByRole("switch").map((toggle) => toggle.getAttribute("aria-checked"))).toEqual(["true", "true"]);
    expect(OptionsStore.getState().optionalMods).toEqual([realChoice]);

    // Switching one stores the server's choices and keeps no wrong one.
    fireEvent.click(within(dialog).getAllByRole("switch")[0]);
    await waitFor(() =>
      expect(bridge.stored.options).toMatchObject({
        optionalMods: [
          { fileName: "sodium.jar", enabled: false, profile: "survie" },
          { fileName: "minimap.jar.ignored", enabled: true, profile: "survie" },
        ],
      }),
    );
  });
});

describe("stored settings of another type", { timeout: WHOLE_PAGE_TIMEOUT }, () => {
  const KEYS: [string, string][] = [
    ["launchBehavior", "/home/settings"],
    ["maxMemory", "/home/settings"],
    ["fullScreen", "/home/settings"],
    ["discordRpc", "/home/settings"],
    ["selectedServer", "/home"],
  ];
  const TABLE = KEYS.flatMap(([key, path]) => NOT_OBJECTS.map(([valueName, bad]) => ({ key, path, valueName, bad })));

  it.each(TABLE)("$key as $valueName keeps the page and its header", async ({ key, path, bad }) => {
    const bridge = await startWith(() => {}, undefined);
    bridge.stored.options = { [key]: bad };
    await OptionsStore.getState().init();
    renderHome(path);

    expect(await screen.findByRole("banner")).toBeInTheDocument();
    expect(screen.queryByText("Something went wrong!")).not.toBeInTheDocument();
    if (path === "/home") expect(document.querySelectorAll("button[aria-pressed]")).toHaveLength(3);
    else await screen.findByTestId("memory-amount");
  });
});
