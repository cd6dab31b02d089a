import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LoadingOverlay } from "./LoadingOverlay";
import { ModalDialog } from "./ModalDialog";
import { NotificationToasts } from "./NotificationToasts";
import { LoadingStore, clearLoading, setLoading } from "../../stores/loading";
import { ModalStore, showModal } from "../../stores/modal";
import { NotificationStore, notify } from "../../stores/notification";
import { PageLayers } from "./PageLayers";
import { onCrash, onProgress, subscribeBackendEvents } from "../../startup/backendEvents";
import { installMockBridge } from "../../../tests/mockBridge";
import { NOT_OBJECTS } from "../../../tests/wrongTypes";

const bar = () => screen.queryByRole("progressbar");

describe("LoadingOverlay", () => {
  beforeEach(() => clearLoading());

  it("shows nothing until set, then the titles with a spinner", () => {
    const { container } = render(<LoadingOverlay />);
    expect(container).toBeEmptyDOMElement();
    act(() => setLoading("Veuillez patienter", "Chargement des paramètres..."));
    expect(screen.getByText("Veuillez patienter")).toBeInTheDocument();
    expect(screen.getByText("Chargement des paramètres...")).toBeInTheDocument();
    expect(container.querySelector("svg circle")).not.toBeNull();
    expect(bar()).toBeNull();
    act(() => clearLoading());
    expect(container).toBeEmptyDOMElement();
  });

  it.each([
    [0, 0, undefined],
    [0, 100, undefined],
    [-1, 100, undefined],
    [1, 0, "31%"],
    [25, 100, "25%"],
    [100, 100, "100%"],
  ])("progress %i of %i shows the bar at %s", (current, total, width) => {
    render(<LoadingOverlay />);
    act(() => setLoading("Mise à jour", "Téléchargement de la mise à jour..."));
    act(() => LoadingStore.setState({ currentProgress: current, maxProgress: total }));
    if (width === undefined) expect(bar()).toBeNull();
    else expect(bar()).toHaveStyle({ width });
  });

  it("a new setLoading brings the spinner back", () => {
    render(<LoadingOverlay />);
    act(() => setLoading("a", "b"));
    act(() => LoadingStore.setState({ currentProgress: 3, maxProgress: 4 }));
    expect(bar()).not.toBeNull();
    act(() => setLoading("a", "c"));
    expect(bar()).toBeNull();
  });

  it("marks the layer as a window drag region", () => {
    render(<LoadingOverlay />);
    act(() => setLoading("a", "b"));
    expect(screen.getByTestId("loading-overlay")).toHaveAttribute("data-drag-region");
  });
});

describe("progress and crash events", () => {
  beforeEach(() => clearLoading());

  it.each([
    ["Asset", "Téléchargement des assets..."],
    ["Library", "Téléchargement des bibliothèques..."],
    ["Java", "Téléchargement de Java..."],
    ["Custom", "Téléchargement de fichiers personnalisés..."],
    ["toString", "Téléchargement des fichiers..."],
    ["Other", "Téléchargement des fichiers..."],
  ])("progress of %s files reads %s and leaves the title", (fileType, subText) => {
    setLoading("Veuillez patienter", "");
    onProgress({ current: 5, total: 10, path: "/x", fileType });
    expect(LoadingStore.getState()).toMatchObject({
      status: true,
      text: "Veuillez patienter",
      subText,
      currentProgress: 5,
      maxProgress: 10,
    });
  });

  it("progress while no overlay is up shows nothing", () => {
    render(<LoadingOverlay />);
    act(() => onProgress({ current: 5, total: 10, path: "/x", fileType: "Asset" }));
    expect(screen.queryByTestId("loading-overlay")).toBeNull();
  });

  it("a crash opens a dismissible dialog over the launch overlay, which goes away", () => {
    render(
      <>
        <LoadingOverlay />
        <ModalDialog />
      </>,
    );
    act(() => setLoading("Veuillez patienter", "Téléchargement des assets..."));
    act(() => onCrash({ title: "Game crashed", message: "exit code 1" }));
    expect(screen.getByRole("dialog")).toHaveTextContent("Game crashed");
    expect(screen.queryByTestId("loading-overlay")).toBeNull();
    expect(screen.getAllByRole("button").map((button) => button.textContent)).toEqual(["Done"]);
    fireEvent.click(screen.getByTestId("modal-backdrop"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("event payloads of another shape", () => {
  beforeEach(() => {
    clearLoading();
    ModalStore.getState().clear();
  });

  async function pageWithLayers() {
    const bridge = installMockBridge();
    await subscribeBackendEvents();
    render(
      <>
        <p>the page</p>
        <PageLayers />
      </>,
    );
    return bridge;
  }

  it.each([
    ...NOT_OBJECTS,
    ["a current that is a text", { current: "5", total: 10, path: "/x", fileType: "Asset" }],
    ["a total that is null", { current: 5, total: null, path: "/x", fileType: "Asset" }],
    ["a fileType that is an object", { current: 5, total: 10, path: "/x", fileType: { a: 1 } }],
    ["no path", { current: 5, total: 10, fileType: "Asset" }],
  ])("a progress payload that is %s is passed over", async (_, payload) => {
    const bridge = await pageWithLayers();
    act(() => setLoading("Veuillez patienter", "Lancement du jeu..."));
    const before = LoadingStore.getState();
    act(() => bridge.emit("progress", payload));
    expect(LoadingStore.getState()).toBe(before);
    expect(screen.getByTestId("loading-overlay")).toHaveTextContent("Lancement du jeu...");
    expect(bar()).toBeNull();
  });

  it.each([
    ...NOT_OBJECTS,
    ["a title that is an object", { title: { text: "Game crashed" }, message: "exit code 1" }],
    ["a message that is a list", { title: "Game crashed", message: ["exit", { code: 1 }] }],
    ["no message", { title: "Game crashed" }],
  ])("a crash payload that is %s is passed over and the page stays", async (_, payload) => {
    const bridge = await pageWithLayers();
    act(() => bridge.emit("crash", payload));
    expect(screen.getByText("the page")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();

    act(() => bridge.emit("crash", { title: "Game crashed", message: "exit code 1" }));
    expect(screen.getByRole("dialog")).toHaveTextContent("Game crashed");
  });
});

describe("the layers' boundaries", () => {
  const unrenderable = { text: "not a text" } as unknown as string;

  it.each([
    ["the dialog", () => ModalStore.setState({ status: true, title: unrenderable, message: "m" }), () => ModalStore.getState().status],
    ["the loading overlay", () => LoadingStore.setState({ status: true, text: unrenderable }), () => LoadingStore.getState().status],
    [
      "the toasts",
      () => NotificationStore.setState({ notis: [{ id: "1", text: unrenderable }] }),
      () => NotificationStore.getState().notis.length > 0,
    ],
  ])("a drawing fault of %s keeps the page, clears the layer and lets it draw again", (_, spoil, shown) => {
    clearLoading();
    ModalStore.getState().clear();
    NotificationStore.setState({ notis: [] });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <>
        <p>the page</p>
        <PageLayers />
      </>,
    );

    act(spoil);

    expect(logged).toHaveBeenCalled();
    expect(screen.getByText("the page")).toBeInTheDocument();
    expect(shown()).toBe(false);
    act(() => {
      setLoading("Veuillez patienter", "Lancement du jeu...");
      notify("Could not fetch news.");
      showModal({ title: "Erreur", message: "boom" });
    });
    expect(screen.getByRole("dialog")).toHaveTextContent("boom");
    expect(screen.getByText("Could not fetch news.")).toBeInTheDocument();
  });
});

describe("ModalDialog", () => {
  beforeEach(() => ModalStore.getState().clear());

  const buttons = () => screen.queryAllByRole("button").map((button) => button.textContent);

  it.each([
    [false, false, ["Done"], true],
    [true, false, ["Cancel", "Done"], true],
    [true, true, ["Done"], false],
    [false, true, [], false],
  ])("with an action %s and force %s: buttons %j, backdrop closes %s", (withAction, force, expected, closes) => {
    render(<ModalDialog />);
    act(() => showModal({ title: "Titre", message: "Message", force, action: withAction ? vi.fn() : undefined }));
    expect(buttons()).toEqual(expected);
    fireEvent.click(screen.getByRole("dialog"));
    expect(ModalStore.getState().status).toBe(true);
    fireEvent.click(screen.getByTestId("modal-backdrop"));
    expect(ModalStore.getState().status).toBe(!closes);
  });

  it("Done awaits the action, then closes; Cancel closes without it", async () => {
    let finish!: () => void;
    const action = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    render(<ModalDialog />);
    act(() => showModal({ title: "t", message: "m", action }));
    fireEvent.click(screen.getByText("Cancel"));
    expect(action).not.toHaveBeenCalled();
    expect(ModalStore.getState().status).toBe(false);

    act(() => showModal({ title: "t", message: "m", action }));
    fireEvent.click(screen.getByText("Done"));
    expect(action).toHaveBeenCalledOnce();
    expect(ModalStore.getState().status).toBe(true);
    await act(async () => finish());
    expect(ModalStore.getState().status).toBe(false);
  });

  it("stays open when the action fails", async () => {
    const failures: unknown[] = [];
    const onRejection = (reason: unknown) => failures.push(reason);
    process.on("unhandledRejection", onRejection);
    render(<ModalDialog />);
    act(() => showModal({ title: "t", message: "m", action: () => Promise.reject(new Error("no")) }));
    await act(async () => fireEvent.click(screen.getByText("Done")));
    await new Promise((resolve) => setTimeout(resolve, 0));
    process.off("unhandledRejection", onRejection);
    expect(ModalStore.getState().status).toBe(true);
    expect(failures).toHaveLength(1);
  });

  it("focuses Done of a confirmation, so Enter confirms", () => {
    render(<ModalDialog />);
    act(() => showModal({ title: "t", message: "m", action: vi.fn() }));
    expect(screen.getByText("Done")).toHaveFocus();
  });

  it("shows the background picture behind a dialog that asks for it", () => {
    render(<ModalDialog />);
    act(() => showModal({ title: "t", message: "m", bg: true, force: true, action: vi.fn() }));
    expect(screen.getByTestId("modal-backdrop").style.backgroundImage).toContain("/images/bg.png");
  });

  it("a second showModal replaces the content", () => {
    render(<ModalDialog />);
    act(() => showModal({ title: "first", message: "m" }));
    act(() => showModal({ title: "second", message: "m" }));
    expect(screen.getByRole("dialog")).toHaveTextContent("second");
    expect(screen.getByRole("dialog")).not.toHaveTextContent("first");
  });
});

describe("NotificationToasts", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    NotificationStore.setState({ notis: [] });
  });
  afterEach(() => vi.useRealTimers());

  const shown = () => NotificationStore.getState().notis.map((noti) => noti.text);

  it("shows each text once, newest on top", () => {
    render(<NotificationToasts />);
    act(() => {
      notify("first");
      notify("second");
      notify("first");
    });
    expect(screen.getAllByText(/first|second/).map((toast) => toast.textContent)).toEqual(["second", "first"]);
  });

  it("five toasts leave one by one, 3 s apart, oldest first", () => {
    render(<NotificationToasts />);
    act(() => ["1", "2", "3", "4", "5"].forEach(notify));
    const seen: string[][] = [];
    for (let i = 0; i < 5; i++) {
      act(() => vi.advanceTimersByTime(2999));
      seen.push(shown());
      act(() => vi.advanceTimersByTime(1));
    }
    expect(seen).toEqual([
      ["1", "2", "3", "4", "5"],
      ["2", "3", "4", "5"],
      ["3", "4", "5"],
      ["4", "5"],
      ["5"],
    ]);
    expect(shown()).toEqual([]);
  });

  it("a new toast postpones the next departure; a repeated text does not", () => {
    render(<NotificationToasts />);
    act(() => notify("a"));
    act(() => vi.advanceTimersByTime(2000));
    act(() => notify("b"));
    act(() => vi.advanceTimersByTime(2000));
    expect(shown()).toEqual(["a", "b"]);
    act(() => notify("a"));
    act(() => vi.advanceTimersByTime(1000));
    expect(shown()).toEqual(["b"]);
  });

  it("a text can come back once its toast has left", () => {
    render(<NotificationToasts />);
    act(() => notify("a"));
    act(() => vi.advanceTimersByTime(3000));
    act(() => notify("a"));
    expect(shown()).toEqual(["a"]);
  });
});
