import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { ServerPage } from "./ServerPage";
import { LoadingOverlay } from "../../components/layers/LoadingOverlay";
import { ModalDialog } from "../../components/layers/ModalDialog";
import { subscribeBackendEvents } from "../../startup/backendEvents";
import { LaunchStateStore } from "../../stores/launchState";
import { deferred, signIn, startPage } from "../../../tests/pageTestKit";
import { settle, type MockBridge } from "../../../tests/mockBridge";

const GENERIC_ERROR = "Une erreur s'est produite lors du lancement du jeu. Veuillez réessayer ou contacter le support.";

function renderPage() {
  return render(
    <>
      <ServerPage />
      <LoadingOverlay />
      <ModalDialog />
    </>,
  );
}

const launchButton = () => screen.getByRole("button", { name: "Lancer" });
/** Selects the server of `title` unless it is shown already. */
async function pick(title: string) {
  const button = screen.getByRole("button", { name: title });
  if (button.getAttribute("aria-pressed") !== "true") fireEvent.click(button);
  await screen.findByRole("heading", { name: title });
}
const errorsLogged = (bridge: MockBridge) =>
  bridge.calls.filter((call) => call.command === "log.write" && call.args.level === "error").map((call) => call.args.message);
const launchRequests = (bridge: MockBridge) => bridge.calls.filter((call) => call.command === "launch").map((call) => JSON.stringify(call.args));

const mods = (sodium: boolean, minimap: boolean) => [
  { fileName: "sodium.jar", name: "Sodium", default: true, enabled: sodium },
  { fileName: "minimap.jar.ignored", name: "Minimap.ignored", default: false, enabled: minimap },
];

const survieMinecraft = (sodium: boolean, minimap: boolean) => ({
  version: "1.21.3",
  loader: { type: "fabric", version: "0.16.10" },
  exclude: ["options.txt", "screenshots/"],
  optionalMods: mods(sodium, minimap),
});

const common = { memory: 4, fullscreen: false, gameDir: "/home/user/.data/.brinmoor" };

describe("the launch request", () => {
  it("of a Fabric server with two optional mods, one switched by the user", async () => {
    const bridge = await startPage();
    signIn();
    bridge.handlers.launch = () => null;
    renderPage();

    fireEvent.click(screen.getByRole("button", { name: "Mods optionnels" }));
    const dialog = screen.getByRole("dialog", { name: "Mods Optionnels" });
    expect(within(dialog).getByText("Minimap")).toBeInTheDocument();
    const [sodium, minimap] = within(dialog).getAllByRole("switch");
    expect([sodium, minimap].map((toggle) => toggle.getAttribute("aria-checked"))).toEqual(["true", "false"]);
    fireEvent.click(minimap);
    await waitFor(() => expect(minimap).toHaveAttribute("aria-checked", "true"));
    expect(bridge.stored.options).toMatchObject({
      optionalMods: [
        { fileName: "sodium.jar", enabled: true, profile: "survie" },
        { fileName: "minimap.jar.ignored", enabled: true, profile: "survie" },
      ],
    });
    fireEvent.click(screen.getByTestId("mods-backdrop"));

    fireEvent.click(launchButton());
    await settle();
    expect(launchRequests(bridge)).toEqual([
      JSON.stringify({
        cfg: {
          username: "Steve",
          title: "Survie",
          profile: "survie",
          version: "1.0.0",
          ip: "play1.example.org",
          port: 25565,
          directConnect: true,
          ...common,
          minecraft: survieMinecraft(true, true),
          after: "minimize",
          optionalMods: mods(true, true),
        },
      }),
    ]);
  });

  it.each([
    [
      "a server without optional mods, with the stored settings",
      "Créatif",
      { launchBehavior: "keep", maxMemory: 12, fullScreen: true, discordRpc: false, optionalMods: [] },
      {
        username: "Steve",
        title: "Créatif",
        profile: "creatif",
        version: "2.0.0",
        ip: "play2.example.org",
        port: 25566,
        directConnect: false,
        memory: 12,
        fullscreen: true,
        gameDir: common.gameDir,
        minecraft: { version: "1.21.4", loader: { type: "neoforge", version: "21.4.111-beta" }, exclude: [] },
        after: "keep",
        optionalMods: [],
      },
    ],
    [
      "a server without directConnect",
      "Aventure",
      {},
      {
        username: "Steve",
        title: "Aventure",
        profile: "aventure",
        version: "1.0.0",
        ip: "play3.example.org",
        port: 25565,
        ...common,
        minecraft: { version: "1.21.3", loader: { type: "fabric", version: "0.16.10" }, exclude: [] },
        after: "minimize",
        optionalMods: [],
      },
    ],
  ])("of %s", async (_, title, options, cfg) => {
    const bridge = await startPage({ stored: { options } });
    signIn();
    bridge.handlers.launch = () => null;
    renderPage();
    await pick(title);
    fireEvent.click(launchButton());
    await settle();
    expect(launchRequests(bridge)).toEqual([JSON.stringify({ cfg })]);
  });

  it("uses stored choices and the first server", async () => {
    const choices = [
      { fileName: "sodium.jar", enabled: false, profile: "survie" },
      { fileName: "sodium.jar", enabled: true, profile: "creatif" },
      { fileName: "gone.jar", enabled: true, profile: "survie" },
    ];
    const bridge = await startPage({ stored: { options: { optionalMods: choices } } });
    signIn();
    bridge.handlers.launch = () => null;
    renderPage();
    expect(screen.getByRole("button", { name: "Survie", pressed: true })).toBeInTheDocument();
    fireEvent.click(launchButton());
    await settle();
    const [request] = launchRequests(bridge);
    const { cfg } = JSON.parse(request);
    expect(cfg.optionalMods).toEqual(mods(false, false));
  });

  it("is not sent without a current account: the dialog shows the generic text, the log the reason", async () => {
    const bridge = await startPage();
    bridge.handlers.launch = () => null;
    renderPage();
    fireEvent.click(launchButton());
    const dialog = await screen.findByRole("dialog");
    expect(dialog).toHaveTextContent(GENERIC_ERROR);
    expect(launchRequests(bridge)).toEqual([]);
    expect(errorsLogged(bridge)).toEqual(["Launch not sent: no account is current"]);
    expect(screen.queryByTestId("loading-overlay")).not.toBeInTheDocument();
    expect(launchButton()).toBeEnabled();
  });
});

describe("launching", () => {
  it("shows the overlay with the back end's progress, disables the button and ends with both cleared", async () => {
    const launching = deferred<null>();
    const bridge = await startPage();
    signIn();
    bridge.handlers.launch = () => launching.promise;
    await subscribeBackendEvents();
    renderPage();

    fireEvent.click(launchButton());
    const overlay = await screen.findByTestId("loading-overlay");
    expect(overlay).toHaveTextContent("Veuillez patienter");
    expect(overlay).toHaveTextContent("Lancement du jeu...");
    expect(launchButton()).toBeDisabled();

    act(() => bridge.emit("progress", { current: 30, total: 120, path: "lib/a.jar", fileType: "Library" }));
    expect(overlay).toHaveTextContent("Veuillez patienter");
    expect(overlay).toHaveTextContent("Téléchargement des bibliothèques...");
    expect(screen.getByRole("progressbar")).toHaveStyle({ width: "25%" });

    await act(async () => launching.resolve(null));
    expect(screen.queryByTestId("loading-overlay")).not.toBeInTheDocument();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(launchButton()).toBeEnabled();
  });

  const REFUSAL = "invalid args `cfg` for command `launch`: missing field `username`";
  it.each([
    ["the back end's text", "Invalid minecraft version format", "Invalid minecraft version format", []],
    ["the message of an error", new Error("boom"), "boom", []],
    ["the French text for an empty rejection", "", GENERIC_ERROR, []],
    ["the French text for a rejection without text", null, GENERIC_ERROR, []],
    ["the French text for the shell's refusal of the request", REFUSAL, GENERIC_ERROR, [`The launch request was refused: ${REFUSAL}`]],
    ["the French text for a refusal as an error's message", new Error(REFUSAL), GENERIC_ERROR, [`The launch request was refused: ${REFUSAL}`]],
  ])("shows %s in the dialog Erreur", async (_, rejection, message, logged) => {
    const bridge = await startPage();
    signIn();
    bridge.handlers.launch = () => Promise.reject(rejection);
    const consoleErrors = vi.spyOn(console, "error").mockImplementation(() => {});
    renderPage();

    fireEvent.click(launchButton());
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByRole("heading")).toHaveTextContent("Erreur");
    expect(dialog).toHaveTextContent(message);
    expect(consoleErrors).toHaveBeenCalledWith(rejection);
    expect(errorsLogged(bridge)).toEqual(logged);
    expect(screen.queryByTestId("loading-overlay")).not.toBeInTheDocument();
    expect(launchButton()).toBeEnabled();
    expect(LaunchStateStore.getState().disabled).toBe(false);

    fireEvent.click(within(dialog).getByRole("button", { name: "Done" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });
});

describe("the server page", () => {
  it("stores a picked server and shows its card with the fall-backs", async () => {
    const bridge = await startPage();
    renderPage();
    await pick("Créatif");
    await waitFor(() => expect(bridge.stored.options).toMatchObject({ selectedServer: "creatif" }));
    expect(screen.getByText(/^Lorem ipsum dolor sit amet/)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Créatif", pressed: true })).toBeInTheDocument();
  });

  it("shows the card at once with the page, without an entrance", async () => {
    await startPage();
    renderPage();
    // The card's frame, the element that framer-motion styles.
    const card = screen.getByRole("heading", { name: "Survie" }).closest<HTMLElement>("[style]");
    expect(card?.style.opacity).toBe("1");
    expect(card?.style.filter).toBe("blur(0px)");
  });

  it("shows no card when the stored server is no longer listed", async () => {
    await startPage({ stored: { options: { selectedServer: "ferme" } } });
    renderPage();
    expect(screen.queryByRole("button", { name: "Lancer" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { pressed: true })).not.toBeInTheDocument();
    expect(screen.getAllByRole("button", { pressed: false })).toHaveLength(3);
  });

  it.each([
    ["a server's video address", "Survie", "https://video.example.org/embed/a"],
    ["a javascript: video address", "Aventure", "about:blank"],
    ["no video address", "Créatif", "about:blank"],
  ])("loads %s only in its safe form", async (_, title, source) => {
    await startPage();
    const { container } = renderPage();
    await pick(title);
    expect(container.querySelector("iframe")).toHaveAttribute("src", source);
  });

  it.each([
    ["the server already selected", ["Créatif", "Créatif"]],
    ["another server, then the selected one", ["Créatif", "Aventure", "Aventure"]],
  ])("picking %s leaves no spinner once the frame has loaded", async (_, titles) => {
    await startPage();
    renderPage();
    for (const title of titles) {
      fireEvent.click(screen.getByRole("button", { name: title }));
      await screen.findByRole("heading", { name: title });
      await settle();
    }
    await waitFor(() => expect(screen.queryByTestId("video-spinner")).not.toBeInTheDocument());
    await settle();
    expect(screen.queryByTestId("video-spinner")).not.toBeInTheDocument();
  });

  it("lists no server and shows no card without servers", async () => {
    await startPage({ config: { website: "https://example.org" } });
    renderPage();
    expect(screen.queryByRole("button", { name: "Lancer" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { pressed: false })).not.toBeInTheDocument();
  });

  it("says in the mods dialog when a server has no optional mods", async () => {
    await startPage();
    renderPage();
    await pick("Créatif");
    fireEvent.click(screen.getByRole("button", { name: "Mods optionnels" }));
    expect(screen.getByRole("dialog")).toHaveTextContent("Aucun mod trouvé");
  });
});
