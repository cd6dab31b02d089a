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
import { SkinModal } from "./SkinModal";

interface FakeViewer {
  options: { canvas: HTMLCanvasElement; width: number; height: number; skin: string };
  loaded: string[];
  disposed: boolean;
}

const viewers = vi.hoisted(() => [] as FakeViewer[]);
vi.mock("skinview3d", () => ({
  SkinViewer: class {
    loaded: string[] = [];
    disposed = false;
    constructor(readonly options: FakeViewer["options"]) {
      viewers.push(this);
    }
    loadSkin(skin: string) {
      this.loaded.push(skin);
      return Promise.resolve();
    }
    dispose() {
      this.disposed = true;
    }
  },
}));
vi.mock("../../lib/reloadPage", () => ({ reloadPage: vi.fn() }));

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const dataUrl = (type: string, bytes: number[]) => `data:${type};base64,${btoa(String.fromCharCode(...bytes))}`;
const FETCHED = dataUrl("image/png", PNG);

interface TextureAnswer {
  ok?: boolean;
  type?: string;
  fails?: boolean;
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
      return { ok: answer.ok ?? true, blob: async () => new Blob([new Uint8Array(PNG)], { type: answer.type ?? "image/png" }) };
    }),
  );
}

function openDialog() {
  const setSkinModal = vi.fn();
  const view = render(<SkinModal setSkinModal={setSkinModal} />);
  return { setSkinModal, view };
}

async function pickFile(bytes: number[] | null) {
  bridge.handlers["dialog.open"] = () => (bytes ? "/home/user/Images/me.jpg" : null);
  bridge.handlers["fs.read_file"] = () => btoa(String.fromCharCode(...(bytes ?? [])));
  await userEvent.setup().click(screen.getByRole("button", { name: "Choisir un fichier" }));
  await act(async () => {});
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  viewers.length = 0;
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
  it("without a current account shows an empty card", () => {
    AuthStore.setState({ user: undefined });
    openDialog();
    expect(screen.getByRole("dialog")).toBeEmptyDOMElement();
    expect(viewers).toEqual([]);
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    { name: "first opening", cached: undefined, answer: {}, first: DEFAULT_SKIN, loaded: [FETCHED], kept: FETCHED },
    { name: "cached and unchanged", cached: FETCHED, answer: {}, first: FETCHED, loaded: [], kept: FETCHED },
    { name: "cached and changed", cached: "data:image/png;base64,b2xk", answer: {}, first: "data:image/png;base64,b2xk", loaded: [FETCHED], kept: FETCHED },
    { name: "an error status", cached: undefined, answer: { ok: false }, first: DEFAULT_SKIN, loaded: [], kept: null },
    { name: "a body that is no image", cached: "data:image/png;base64,b2xk", answer: { type: "text/html" }, first: "data:image/png;base64,b2xk", loaded: [], kept: "data:image/png;base64,b2xk" },
    { name: "an address that cannot be fetched", cached: undefined, answer: { fails: true }, first: DEFAULT_SKIN, loaded: [], kept: null },
  ])("$name", async ({ cached, answer, first, loaded, kept }) => {
    if (cached) localStorage.setItem(PLAYER_SKIN_KEY, cached);
    texture = async () => answer;
    openDialog();

    expect(viewer().options).toMatchObject({ width: 256, height: 256, skin: first });
    expect(viewer().options.canvas).toBe(screen.getByTestId("skin-canvas"));
    await waitFor(() => expect(fetch).toHaveBeenCalledWith(skinTextureUrl("Alice")));
    await act(async () => {});
    await waitFor(() => expect(viewer().loaded).toEqual(loaded));
    expect(localStorage.getItem(PLAYER_SKIN_KEY)).toBe(kept);
  });

  it("asks for the skin of an unusual name with the name encoded", async () => {
    AuthStore.setState({ user: { ...alice, username: "Jo Ann/x" } });
    openDialog();
    await waitFor(() => expect(fetch).toHaveBeenCalledWith(`${API_URL}/skin-api/skins/Jo%20Ann%2Fx.png`));
  });

  it("closing before the texture arrives still caches it, and disposes the viewer", async () => {
    let arrive!: () => void;
    texture = () => new Promise((resolve) => (arrive = () => resolve({})));
    const { view } = openDialog();
    await waitFor(() => expect(fetch).toHaveBeenCalled());
    view.unmount();
    expect(viewer().disposed).toBe(true);

    arrive();
    await waitFor(() => expect(localStorage.getItem(PLAYER_SKIN_KEY)).toBe(FETCHED));
    expect(viewer().loaded).toEqual([]);
  });
});

describe("choosing and uploading", () => {
  const JPEG = [0xff, 0xd8, 0xff, 0xe0];

  it("a cancelled file dialog changes nothing", async () => {
    openDialog();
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
    openDialog();
    await userEvent.setup().click(screen.getByText("Changer de Skin"));
    expect(site.uploads()).toEqual([]);
  });

  it("a picked JPEG is previewed and sent as skin.png of type image/png after the token; the page reloads on 200", async () => {
    const { setSkinModal } = openDialog();
    await pickFile(JPEG);
    expect(bridge.calls.find((call) => call.command === "fs.read_file")?.args).toEqual({ path: "/home/user/Images/me.jpg" });
    await waitFor(() => expect(viewer().loaded).toContain(dataUrl("image/png", JPEG)));
    expect(localStorage.getItem(PLAYER_SKIN_KEY)).not.toBe(dataUrl("image/png", JPEG));

    await userEvent.setup().click(screen.getByText("Changer de Skin"));

    await waitFor(() => expect(reloadPage).toHaveBeenCalled());
    expect(setSkinModal).toHaveBeenCalledWith(false);
    const body = site.uploads()[0].body!;
    const token = body.indexOf('name="access_token"\r\n\r\nalice-token');
    const skin = body.indexOf('name="skin"; filename="skin.png"\r\nContent-Type: image/png');
    expect(token).toBeGreaterThan(-1);
    expect(skin).toBeGreaterThan(token);
  });

  it.each([
    ["a refused upload", { status: 500, body: "" }, [AUTH_TEXTS.skinRefused]],
    ["an upload that cannot be sent", { error: "offline" }, []],
  ])("%s keeps the dialog and its file", async (_, route, notices) => {
    bridge.http[SKIN_UPLOAD_URL] = route;
    const { setSkinModal } = openDialog();
    await pickFile(PNG);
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
