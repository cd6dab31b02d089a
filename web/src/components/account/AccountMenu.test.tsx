import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
  RouterProvider,
} from "@tanstack/react-router";
import { MotionGlobalConfig } from "framer-motion";
import { installMockBridge, type MockBridge } from "../../../tests/mockBridge";
import { A, B, C, installWebsite, type FakeWebsite } from "../../../tests/fakeWebsite";
import { notified } from "../../../tests/notified";
import { AUTH_TEXTS, AuthStore, resetAuthStore } from "../../stores/auth";
import { NotificationStore } from "../../stores/notification";
import { PlatformStore } from "../../stores/platform";
import { loadStorage, resetStorage } from "../../stores/storage";
import { ModalDialog } from "../layers/ModalDialog";
import { AccountMenu } from "./AccountMenu";
import { FACE_FALLBACKS, FaceImage } from "./FaceImage";
import { preloadSkinViewer } from "../skin/skinViewerModule";

vi.mock("../skin/skinViewerModule", () => ({ preloadSkinViewer: vi.fn() }));

let bridge: MockBridge;
let site: FakeWebsite;

const row = (username: string) => screen.getByText(username, { selector: "div.mt-2 span" }).parentElement as HTMLElement;

function renderMenu(setSkinModal = vi.fn()) {
  const root = createRootRoute({
    component: () => (
      <>
        <p>outside</p>
        <p onClick={(event) => event.stopPropagation()}>stopping layer</p>
        <AccountMenu setSkinModal={setSkinModal} />
        <Outlet />
        <ModalDialog />
      </>
    ),
  });
  const home = createRoute({ getParentRoute: () => root, path: "/", component: () => null });
  const onboard = createRoute({ getParentRoute: () => root, path: "/onboard", component: () => <p>sign-in page</p> });
  const router = createRouter({ routeTree: root.addChildren([home, onboard]), history: createMemoryHistory() });
  render(<RouterProvider router={router} />);
  return { router, setSkinModal };
}

/** Accounts [A, B, C] with A current; C's token has expired. */
async function signedInAccounts() {
  for (const [account, live] of [
    [A, true],
    [B, true],
    [C, false],
  ] as const) {
    site.holdToken(account.username, `${account.username}-token`, live);
  }
  bridge.stored.user = { all: [A, B, C], current: A };
  await AuthStore.getState().init();
}

async function openMenu() {
  const user = userEvent.setup();
  await user.click(await screen.findByRole("button", { name: /Alice|Bob|MHF_Steve/ }));
  await screen.findByText("Comptes");
  return user;
}

beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});

beforeEach(async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  resetAuthStore();
  resetStorage();
  NotificationStore.setState({ notis: [] });
  PlatformStore.setState({ platform: "linux" });
  bridge = installMockBridge();
  site = installWebsite(bridge);
  await loadStorage();
});

describe("AccountMenu", () => {
  it("shows the default player when no account is current", async () => {
    renderMenu();
    expect(await screen.findByText("MHF_Steve")).toBeInTheDocument();
  });

  it("lists the accounts in order; only the others can be switched to; the current dot is green", async () => {
    await signedInAccounts();
    renderMenu();
    await openMenu();

    const rows = ["Alice", "Bob", "Carol"].map(row);
    expect(rows.map((element) => within(element).queryByText("Changer") !== null)).toEqual([false, true, true]);
    expect(rows.map((element) => within(element).getByTestId("status-dot").dataset.current)).toEqual(["true", "false", "false"]);
    expect(rows.map((element) => within(element).queryByLabelText("Supprimer") !== null)).toEqual([true, true, true]);
  });

  it("switches through its dialog", async () => {
    await signedInAccounts();
    renderMenu();
    const user = await openMenu();

    await user.click(within(row("Bob")).getByText("Changer"));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Changer de compte")).toBeInTheDocument();
    expect(within(dialog).getByText("Êtes-vous sûr de vouloir changer de compte pour Bob ?")).toBeInTheDocument();
    await user.click(within(dialog).getByText("Done"));

    await waitFor(() => expect(AuthStore.getState().user?.username).toBe("Bob"));
    expect(bridge.stored.user).toEqual({ all: [A, B, C], current: B });
    expect(await screen.findByRole("button", { name: /Bob/ })).toBeInTheDocument();
  });

  it("a refused switch leaves no account current", async () => {
    await signedInAccounts();
    renderMenu();
    const user = await openMenu();

    await user.click(within(row("Carol")).getByText("Changer"));
    await user.click(within(await screen.findByRole("dialog")).getByText("Done"));

    await waitFor(() => expect(notified()).toEqual([AUTH_TEXTS.switchRefused]));
    expect(AuthStore.getState().user).toBeUndefined();
    expect(bridge.stored.user).toEqual({ all: [A, B, C], current: A });
  });

  it("'Cancel' in the dialog changes nothing", async () => {
    await signedInAccounts();
    renderMenu();
    const user = await openMenu();
    await user.click(within(row("Bob")).getByLabelText("Supprimer"));
    await user.click(within(await screen.findByRole("dialog")).getByText("Cancel"));
    expect(site.loggedOut()).toEqual([]);
    expect(AuthStore.getState().users).toHaveLength(3);
  });

  it("removes the current account through its dialog, making the first remaining one current", async () => {
    await signedInAccounts();
    renderMenu();
    const user = await openMenu();

    await user.click(within(row("Alice")).getByLabelText("Supprimer"));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Supprimer le compte")).toBeInTheDocument();
    expect(within(dialog).getByText("Êtes-vous sûr de vouloir supprimer le compte Alice ?")).toBeInTheDocument();
    await user.click(within(dialog).getByText("Done"));

    await waitFor(() => expect(AuthStore.getState().user?.username).toBe("Bob"));
    expect(AuthStore.getState().users.map((account) => account.username)).toEqual(["Bob", "Carol"]);
    expect(site.loggedOut()).toEqual(["Alice-token"]);
    expect(site.credentials.has("Alice")).toBe(false);
    await waitFor(() => expect(screen.queryByText("Alice", { selector: "div.mt-2 span" })).not.toBeInTheDocument());
  });

  it.each(["outside", "stopping layer"])("closes on a click on %s, not on one inside", async (outside) => {
    await signedInAccounts();
    renderMenu();
    const user = await openMenu();
    await user.click(screen.getByText("Comptes"));
    expect(screen.getByText("Comptes")).toBeInTheDocument();
    await user.click(screen.getByText(outside));
    await waitFor(() => expect(screen.queryByText("Comptes")).not.toBeInTheDocument());
  });

  it("the shirt opens the skin dialog and the plus leads to the sign-in page", async () => {
    await signedInAccounts();
    const { router, setSkinModal } = renderMenu();
    await screen.findByRole("button", { name: /Alice/ });
    expect(preloadSkinViewer).not.toHaveBeenCalled();
    const user = await openMenu();
    // The skin dialog's viewer is fetched as soon as its button shows.
    expect(preloadSkinViewer).toHaveBeenCalled();
    await user.click(screen.getByLabelText("Changer de skin"));
    expect(setSkinModal).toHaveBeenCalledWith(true);
    await user.click(screen.getByLabelText("Ajouter un compte"));
    await waitFor(() => expect(router.state.location.pathname).toBe("/onboard"));
    expect(AuthStore.getState().user?.username).toBe("Alice");
  });

  it.each([
    ["linux", "left-0"],
    ["macos", "right-0"],
  ])("on %s the dropdown is anchored with %s", async (platform, anchor) => {
    PlatformStore.setState({ platform });
    renderMenu();
    await openMenu();
    expect(screen.getByText("Comptes").parentElement).toHaveClass(anchor);
  });
});

describe("FaceImage", () => {
  const face = () => screen.getByRole("presentation", { hidden: true }) as HTMLImageElement;

  it.each([
    ["Alice", `${API_URL}/skin-api/avatars/face/Alice`],
    ["Jo Ann/../x?y#z", `${API_URL}/skin-api/avatars/face/Jo%20Ann%2F..%2Fx%3Fy%23z`],
    [undefined, `${API_URL}/skin-api/avatars/face/MHF_Steve`],
  ])("asks the website for the face of %s", (username, source) => {
    render(<FaceImage username={username} fallback="header" />);
    expect(face().src).toBe(source);
  });

  it.each([
    ["header", FACE_FALLBACKS.header],
    ["account", FACE_FALLBACKS.account],
  ] as const)("falls back once to the %s service; the placeholder stays when both fail", (fallback, source) => {
    expect(source).toMatch(/\/face\/MHF_Steve$/);
    render(<FaceImage username="Alice" fallback={fallback} placeholder />);
    fireEvent.error(face());
    expect(face().src).toBe(source);
    fireEvent.error(face());
    expect(face().src).toBe(source);
    expect(screen.getByTestId("face-placeholder")).toBeInTheDocument();
    expect(face()).toHaveClass("hidden");
  });

  it("shows the image in place of the placeholder once loaded", () => {
    render(<FaceImage username="Alice" fallback="header" placeholder />);
    expect(face()).toHaveClass("hidden");
    act(() => void fireEvent.load(face()));
    expect(screen.queryByTestId("face-placeholder")).not.toBeInTheDocument();
    expect(face()).not.toHaveClass("hidden");
  });
});
