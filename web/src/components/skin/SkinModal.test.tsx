import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installMockBridge, type MockBridge } from "../../../tests/mockBridge";
import { installWebsite, type FakeWebsite } from "../../../tests/fakeWebsite";
import { DEFAULT_SKIN } from "../../assets/defaultSkin";
import { AUTH_TEXTS, AuthStore, resetAuthStore } from "../../stores/auth";
import { NotificationStore } from "../../stores/notification";
import { SKIN_UPLOAD_URL, skinTextureUrl } from "../../lib/websiteApi";
import { PLAYER_SKIN_KEY } from "./playerSkin";
import { reloadPage } from "../../lib/reloadPage";
import { bytesToBase64 } from "../../lib/base64";
import { SKIN_FILE_REFUSALS, SkinModal } from "./SkinModal";
import { JPEG_HEAD, PICTURE_BOMB, jpegHead, pngHead } from "../../../tests/pictures";

interface FakeViewer {
  options: { canvas: HTMLCanvasElement; width: number; height: number; skin: string };
  loaded: string[];
  disposed: boolean;
  /** What loading a skin rejects with, as the library does for a picture it cannot decode. */
  failure?: unknown;
}

const viewers = vi.hoisted(() => [] as FakeViewer[]);
vi.mock("skinview3d", () => ({
  SkinViewer: class {
    loaded: string[] = [];
    disposed = false;
    failure?: unknown;
    constructor(readonly options: FakeViewer["options"]) {
      viewers.push(this);
    }
    loadSkin(skin: string) {
      if (this.failure) return Promise.reject(this.failure);
      this.loaded.push(skin);
      return Promise.resolve();
    }
    dispose() {
      this.disposed = true;
    }
  },
}));
// The viewer's script as the page fetches it: at once, held back until released, or failing.
const script = vi.hoisted(() => ({ held: false, release: () => {}, failure: undefined as unknown }));
vi.mock("./skinViewerModule", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./skinViewerModule")>();
  return {
    ...actual,
    loadSkinViewerModule: async () => {
      if (script.held) await new Promise<void>((resolve) => (script.release = resolve));
      if (script.failure) throw script.failure;
      return actual.loadSkinViewerModule();
    },
  };
});
vi.mock("../../lib/reloadPage", () => ({ reloadPage: vi.fn() }));

const SKIN = pngHead(64, 64);
const dataUrl = (type: string, bytes: Uint8Array) => `data:${type};base64,${bytesToBase64(bytes)}`;
const FETCHED = dataUrl("image/png", SKIN);
const OLD = dataUrl("image/png", pngHead(64, 32));
const MIB = 1024 * 1024;

interface TextureAnswer {
  ok?: boolean;
  type?: string;
  fails?: boolean;
  bytes?: Uint8Array<ArrayBuffer>;
}

let bridge: MockBridge;
let site: FakeWebsite;
let texture: (url: string) => Promise<TextureAnswer>;

const alice = { email: "alice@example.org", access_token: "alice-token", username: "Alice" };
const viewer = () => viewers[viewers.length - 1];

function stubTextureFetch() {
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string) => {
      const answer = await texture(url);
      if (answer.fails) throw new TypeError("Load failed");
      const bytes = answer.bytes ?? SKIN;
      const type = answer.type ?? "image/png";
      const response = new Response(bytes, { status: answer.ok === false ? 404 : 200, headers: { "content-type": type } });
      // The page's own Blob, as the web view's answer gives.
      return Object.assign(response, { blob: async () => new Blob([bytes], { type }) });
    }),
  );
}

/** Opens the dialog and waits for its viewer (when there is an account and the script comes). */
async function openDialog() {
  const setSkinModal = vi.fn();
  const view = render(<SkinModal setSkinModal={setSkinModal} />);
  if (AuthStore.getState().user && !script.held && !script.failure) await waitFor(() => expect(viewers).not.toHaveLength(0));
  return { setSkinModal, view };
}

async function pickFile(bytes: Uint8Array | null, path = "/home/user/Images/me.png") {
  bridge.handlers["dialog.open"] = () => (bytes ? path : null);
  bridge.handlers["fs.read_file"] = () => bytesToBase64(bytes ?? new Uint8Array());
  await userEvent.setup().click(screen.getByRole("button", { name: "Choisir un fichier" }));
  await act(async () => {});
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  viewers.length = 0;
  Object.assign(script, { held: false, release: () => {}, failure: undefined });
  vi.mocked(reloadPage).mockClear();
  localStorage.clear();
  resetAuthStore();
  NotificationStore.setState({ notis: [] });
  bridge = installMockBridge();
  site = installWebsite(bridge);
  AuthStore.setState({ users: [alice], user: alice });
  texture = async () => ({});
  stubTextureFetch();
  return () => vi.unstubAllGlobals();
});

describe("opening", () => {
  it("without a current account shows an empty card", async () => {
    AuthStore.setState({ user: undefined });
    await openDialog();
    expect(screen.getByRole("dialog")).toBeEmptyDOMElement();
    expect(viewers).toEqual([]);
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    { name: "first opening", cached: undefined, answer: {}, first: DEFAULT_SKIN, loaded: [FETCHED], kept: FETCHED },
    { name: "cached and unchanged", cached: FETCHED, answer: {}, first: FETCHED, loaded: [], kept: FETCHED },
    { name: "cached and changed", cached: OLD, answer: {}, first: OLD, loaded: [FETCHED], kept: FETCHED },
    { name: "an error status", cached: undefined, answer: { ok: false }, first: DEFAULT_SKIN, loaded: [], kept: null },
    { name: "a body that is no image", cached: OLD, answer: { type: "text/html" }, first: OLD, loaded: [], kept: OLD },
    { name: "an address that cannot be fetched", cached: undefined, answer: { fails: true }, first: DEFAULT_SKIN, loaded: [], kept: null },
    // Pictures that are no skin are neither shown nor cached; the cache never holds one.
    { name: "a 20000x20000 picture", cached: OLD, answer: { bytes: PICTURE_BOMB }, first: OLD, loaded: [], kept: OLD },
    { name: "a 64x64 PNG of more than 1 MiB", cached: undefined, answer: { bytes: pngHead(64, 64, MIB) }, first: DEFAULT_SKIN, loaded: [], kept: null },
    { name: "a text", cached: undefined, answer: { bytes: new TextEncoder().encode("<html>") }, first: DEFAULT_SKIN, loaded: [], kept: null },
    { name: "a cached 20000x20000 picture", cached: dataUrl("image/png", PICTURE_BOMB), answer: { fails: true }, first: DEFAULT_SKIN, loaded: [], kept: null },
    { name: "a cached picture of 2 million characters", cached: dataUrl("image/png", pngHead(64, 64, 1_500_000)), answer: { fails: true }, first: DEFAULT_SKIN, loaded: [], kept: null },
    { name: "a damaged cached value", cached: "data:image/png;base64,b2xk", answer: { fails: true }, first: DEFAULT_SKIN, loaded: [], kept: null },
    { name: "a cached value that is no PNG", cached: dataUrl("image/jpeg", JPEG_HEAD), answer: { fails: true }, first: DEFAULT_SKIN, loaded: [], kept: null },
  ])("$name", async ({ cached, answer, first, loaded, kept }) => {
    if (cached) localStorage.setItem(PLAYER_SKIN_KEY, cached);
    texture = async () => answer;
    await openDialog();

    expect(viewer().options).toMatchObject({ width: 256, height: 256, skin: first });
    expect(viewer().options.canvas).toBe(screen.getByTestId("skin-canvas"));
    await waitFor(() => expect(fetch).toHaveBeenCalledWith(skinTextureUrl("Alice")));
    await act(async () => {});
    await waitFor(() => expect(viewer().loaded).toEqual(loaded));
    expect(localStorage.getItem(PLAYER_SKIN_KEY)).toBe(kept);
  });

  it("asks for the skin of an unusual name with the name encoded", async () => {
    AuthStore.setState({ user: { ...alice, username: "Jo Ann/x" } });
    await openDialog();
    await waitFor(() => expect(fetch).toHaveBeenCalledWith(`${API_URL}/skin-api/skins/Jo%20Ann%2Fx.png`));
  });

  it("closing before the texture arrives still caches it, and disposes the viewer", async () => {
    let arrive!: () => void;
    texture = () => new Promise((resolve) => (arrive = () => resolve({})));
    const { view } = await openDialog();
    await waitFor(() => expect(fetch).toHaveBeenCalled());
    view.unmount();
    expect(viewer().disposed).toBe(true);

    arrive();
    await waitFor(() => expect(localStorage.getItem(PLAYER_SKIN_KEY)).toBe(FETCHED));
    expect(viewer().loaded).toEqual([]);
  });
});

describe("choosing and uploading", () => {
  // The website has no texture: the viewer shows only what is picked.
  beforeEach(() => {
    texture = async () => ({ fails: true });
  });

  it("a cancelled file dialog changes nothing", async () => {
    await openDialog();
    await pickFile(null);
    expect(bridge.calls.find((call) => call.command === "dialog.open")?.args).toEqual({
      filters: [{ name: "Images", extensions: ["png", "jpg", "jpeg"] }],
      multiple: false,
      directory: false,
    });
    expect(bridge.commands()).not.toContain("fs.read_file");
    await userEvent.setup().click(screen.getByText("Changer de Skin"));
    expect(site.uploads()).toEqual([]);
  });

  it("without a picked file nothing is sent", async () => {
    await openDialog();
    await userEvent.setup().click(screen.getByText("Changer de Skin"));
    expect(site.uploads()).toEqual([]);
  });

  it("a picked skin is previewed and sent as skin.png of type image/png after the token; the page reloads on 200", async () => {
    const { setSkinModal } = await openDialog();
    await pickFile(SKIN);
    expect(bridge.calls.find((call) => call.command === "fs.read_file")?.args).toEqual({ path: "/home/user/Images/me.png" });
    await waitFor(() => expect(viewer().loaded).toContain(dataUrl("image/png", SKIN)));
    expect(localStorage.getItem(PLAYER_SKIN_KEY)).not.toBe(dataUrl("image/png", SKIN));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();

    await userEvent.setup().click(screen.getByText("Changer de Skin"));

    await waitFor(() => expect(reloadPage).toHaveBeenCalled());
    expect(setSkinModal).toHaveBeenCalledWith(false);
    const body = site.uploads()[0].body!;
    const token = body.indexOf('name="access_token"\r\n\r\nalice-token');
    const skin = body.indexOf('name="skin"; filename="skin.png"\r\nContent-Type: image/png');
    expect(token).toBeGreaterThan(-1);
    expect(skin).toBeGreaterThan(token);
  });

  it("a 64x64 JPEG is sent as it is, as skin.png of type image/png", async () => {
    await openDialog();
    const jpeg = jpegHead(64, 64);
    await pickFile(jpeg);
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    await waitFor(() => expect(viewer().loaded).toContain(dataUrl("image/png", jpeg)));
    await userEvent.setup().click(screen.getByText("Changer de Skin"));
    await waitFor(() => expect(reloadPage).toHaveBeenCalled());
    const body = site.uploads()[0].body!;
    // The body reads as UTF-8 here: the JPEG's own bytes follow the PNG's name and type.
    expect(body).toMatch(/name="skin"; filename="skin\.png"\r\nContent-Type: image\/png\r\n\r\n\S{1,8}JFIF/);
  });

  it("a 64x32 skin is taken too", async () => {
    await openDialog();
    await pickFile(pngHead(64, 32));
    await userEvent.setup().click(screen.getByText("Changer de Skin"));
    await waitFor(() => expect(reloadPage).toHaveBeenCalled());
    expect(site.uploads()).toHaveLength(1);
  });

  it.each([
    ["a text file named .png", new TextEncoder().encode("ceci n'est pas une image"), SKIN_FILE_REFUSALS.notPicture],
    ["a JPEG without its frame header", JPEG_HEAD, SKIN_FILE_REFUSALS.wrongSize],
    ["a 20000x20000 JPEG", jpegHead(20_000, 20_000), SKIN_FILE_REFUSALS.wrongSize],
    ["a 20000x20000 PNG", PICTURE_BOMB, SKIN_FILE_REFUSALS.wrongSize],
    ["a 128x128 PNG", pngHead(128, 128), SKIN_FILE_REFUSALS.wrongSize],
    ["a 64x64 PNG of more than 1 MiB", pngHead(64, 64, MIB), SKIN_FILE_REFUSALS.tooLarge],
  ])("%s is refused with a message and nothing is sent", async (_, bytes, message) => {
    await openDialog();
    await pickFile(bytes);
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(viewer().loaded).toEqual([]);

    await userEvent.setup().click(screen.getByText("Changer de Skin"));
    await act(async () => {});
    expect(bridge.requests).toEqual([]);
    expect(reloadPage).not.toHaveBeenCalled();
  });

  it("a file that cannot be read is refused with a message, and its failure logged as text", async () => {
    await openDialog();
    bridge.handlers["dialog.open"] = () => "/home/user/huge.png";
    bridge.handlers["fs.read_file"] = () => {
      throw "file too large";
    };
    await userEvent.setup().click(screen.getByRole("button", { name: "Choisir un fichier" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(SKIN_FILE_REFUSALS.unreadable);
    await userEvent.setup().click(screen.getByText("Changer de Skin"));
    expect(bridge.requests).toEqual([]);
  });

  it("a refused file leaves the skin picked before it; a good one clears the message", async () => {
    await openDialog();
    await pickFile(SKIN);
    await pickFile(PICTURE_BOMB);
    expect(await screen.findByRole("alert")).toHaveTextContent(SKIN_FILE_REFUSALS.wrongSize);
    await pickFile(pngHead(64, 32));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(viewer().loaded).toEqual([dataUrl("image/png", SKIN), dataUrl("image/png", pngHead(64, 32))]);
  });

  it("a skin the viewer cannot draw is logged in words, not as an event object", async () => {
    texture = () => new Promise(() => {});
    await openDialog();
    const picture = document.createElement("img");
    const failure = new Event("error");
    picture.dispatchEvent(failure);
    viewer().failure = failure;
    vi.mocked(console.error).mockClear();
    await pickFile(SKIN);
    await waitFor(() => expect(console.error).toHaveBeenCalled());
    expect(vi.mocked(console.error).mock.calls).toEqual([["error event on IMG"]]);
  });

  it("a skin picked before the viewer's script arrives is drawn when it comes", async () => {
    script.held = true;
    await openDialog();
    await pickFile(SKIN);
    expect(viewers).toEqual([]);

    act(() => script.release());
    await waitFor(() => expect(viewers).toHaveLength(1));
    expect(viewer().options.skin).toBe(DEFAULT_SKIN);
    await waitFor(() => expect(viewer().loaded).toEqual([dataUrl("image/png", SKIN)]));
  });

  it("closing before the viewer's script arrives makes no viewer and fetches no texture", async () => {
    script.held = true;
    const { view } = await openDialog();
    view.unmount();
    script.release();
    await act(async () => {});
    expect(viewers).toEqual([]);
    expect(fetch).not.toHaveBeenCalled();
  });

  it("without the viewer's script the dialog has no preview and still uploads", async () => {
    const failure = new TypeError("Importing a module script failed.");
    script.failure = failure;
    await openDialog();
    await waitFor(() => expect(console.error).toHaveBeenCalledWith(failure));
    await pickFile(SKIN);
    await userEvent.setup().click(screen.getByText("Changer de Skin"));
    await waitFor(() => expect(reloadPage).toHaveBeenCalled());
    expect(viewers).toEqual([]);
    expect(site.uploads()).toHaveLength(1);
  });

  it.each([
    ["a refused upload", { status: 500, body: "" }, [AUTH_TEXTS.skinRefused]],
    ["an upload that cannot be sent", { error: "offline" }, []],
  ])("%s keeps the dialog and its file", async (_, route, notices) => {
    bridge.http[SKIN_UPLOAD_URL] = route;
    const { setSkinModal } = await openDialog();
    await pickFile(SKIN);
    await userEvent.setup().click(screen.getByText("Changer de Skin"));

    await waitFor(() => expect(bridge.commands()).toContain("http.fetch_send"));
    await act(async () => {});
    expect(NotificationStore.getState().notis.map((noti) => noti.text)).toEqual(notices);
    expect(reloadPage).not.toHaveBeenCalled();
    expect(setSkinModal).not.toHaveBeenCalled();
    expect(viewer().disposed).toBe(false);

    // The same file can be sent again.
    bridge.http[SKIN_UPLOAD_URL] = { status: 200, body: "" };
    await userEvent.setup().click(screen.getByText("Changer de Skin"));
    await waitFor(() => expect(reloadPage).toHaveBeenCalled());
  });
});
