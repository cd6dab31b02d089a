import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { RouterProvider, createMemoryHistory } from "@tanstack/react-router";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { installMockBridge, type MockBridge } from "../../../tests/mockBridge";
import { createAppRouter } from "../../router";
import { CONFIG_URL, NEWS_URL } from "../../lib/launcherUrls";
import { AuthStore } from "../../stores/auth";
import { PlatformStore } from "../../stores/platform";
import { blockModifierClick, blockShortcutKeys, preventContextMenu } from "./RootComponent";
import { TitleBar } from "./TitleBar";
import { loadPagesOnDemand } from "../../../tests/pagesOnDemand";

beforeAll(() => loadPagesOnDemand(createAppRouter()));

const key = (code: string, modifiers: KeyboardEventInit = {}) => new KeyboardEvent("keydown", { code, cancelable: true, ...modifiers });
const click = (modifiers: MouseEventInit = {}) => new MouseEvent("click", { cancelable: true, ...modifiers });

describe("the page's own blockers", () => {
  it.each([
    ["KeyQ", { ctrlKey: true }, true],
    ["KeyP", { ctrlKey: true }, true],
    ["KeyF", { ctrlKey: true, shiftKey: true }, true],
    ["KeyF", { ctrlKey: true, altKey: true }, true],
    ["F5", {}, true],
    ["F5", { altKey: true }, true],
    ["KeyQ", {}, false],
    ["KeyR", { ctrlKey: true }, false],
    ["KeyA", { ctrlKey: true }, false],
    ["F12", {}, false],
    ["KeyF", { metaKey: true }, false],
  ])("key %s with %j blocked: %s", (code, modifiers, blocked) => {
    const event = key(code, modifiers);
    blockShortcutKeys(event);
    expect(event.defaultPrevented).toBe(blocked);
  });

  it("blocks the physical key Q whatever letter the layout prints on it", () => {
    const event = key("KeyQ", { key: "a", ctrlKey: true });
    blockShortcutKeys(event);
    expect(event.defaultPrevented).toBe(true);
  });

  it.each([
    [{ ctrlKey: true }, true],
    [{ altKey: true }, true],
    [{ shiftKey: true }, false],
    [{}, false],
  ])("a click with %j is stopped from its default: %s", (modifiers, blocked) => {
    const event = click(modifiers);
    blockModifierClick(event);
    expect(event.defaultPrevented).toBe(blocked);
  });

  it("opens no context menu", () => {
    const event = new MouseEvent("contextmenu", { cancelable: true });
    preventContextMenu(event);
    expect(event.defaultPrevented).toBe(true);
  });
});

function mountPage(bridge: MockBridge, path = "/") {
  const router = createAppRouter(createMemoryHistory({ initialEntries: [path] }));
  const view = render(<RouterProvider router={router} />);
  return { router, view, bridge };
}

const account = (username: string) => ({ email: `${username}@example.org`, username, access_token: "t" });
const path = (router: ReturnType<typeof createAppRouter>) => router.state.location.pathname;

describe("RootComponent", () => {
  // The tests set the accounts themselves; loading them from the settings file would replace them.
  beforeEach(() => AuthStore.setState({ users: [], user: undefined, init: async () => {} }));

  it("logs, starts the sequence, and installs its listeners on mount; removes them on unmount", async () => {
    const bridge = installMockBridge();
    const added = vi.spyOn(window, "addEventListener");
    const removed = vi.spyOn(window, "removeEventListener");
    const { view } = mountPage(bridge);
    await waitFor(() => expect(bridge.commands()).toContain("updater.check"));
    expect(bridge.calls[0]).toEqual({ command: "log.write", args: { level: "info", message: "Mounting root component" } });
    const types = (spy: typeof added) => spy.mock.calls.map(([type]) => type).filter((type) => ["keydown", "contextmenu", "click"].includes(type));
    expect(types(added)).toEqual(["keydown", "contextmenu", "click"]);

    const event = key("F5");
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    view.unmount();
    expect(types(removed)).toEqual(["keydown", "contextmenu", "click"]);
  });

  it("ends the back end's event subscriptions with the root, also those that arrive after it", async () => {
    for (const late of [false, true]) {
      const bridge = installMockBridge();
      bridge.http[NEWS_URL] = { body: [] };
      bridge.http[CONFIG_URL] = { body: {} };
      let release!: () => void;
      const gate = new Promise<void>((resolve) => (release = resolve));
      if (late) bridge.handlers["event.listen"] = () => gate.then(() => null);
      const { view } = mountPage(bridge);
      if (!late) await waitFor(() => expect(bridge.listening("crash")).toBe(1));
      else await waitFor(() => expect(bridge.commands()).toContain("event.listen"));
      view.unmount();
      release();
      await new Promise((resolve) => setTimeout(resolve, 10));
      expect(bridge.listening("progress") + bridge.listening("crash")).toBe(0);
    }
  });

  it.each([
    ["/", undefined, "/onboard"],
    ["/home/settings", undefined, "/onboard"],
    ["/onboard/confirm", undefined, "/onboard/confirm"],
    ["/", "alice", "/home"],
    ["/onboard", "alice", "/home"],
    ["/home/settings", "alice", "/home/settings"],
  ])("at mount on %s with account %s goes to %s", async (start, user, end) => {
    if (user) AuthStore.setState({ user: account(user), users: [account(user)] });
    // The settings page reads the memory.
    const { router } = mountPage(installMockBridge({ "sysinfo.memory": () => ({ total: 8e9, available: 4e9, used: 4e9 }) }), start);
    await waitFor(() => expect(path(router)).toBe(end));
  });

  it("follows each change of the current account, not ordinary navigation", async () => {
    const { router } = mountPage(installMockBridge(), "/");
    await waitFor(() => expect(path(router)).toBe("/onboard"));

    act(() => AuthStore.setState({ user: account("alice"), users: [account("alice")] }));
    await waitFor(() => expect(path(router)).toBe("/home"));

    act(() => void router.navigate({ to: "/onboard" }));
    await waitFor(() => expect(path(router)).toBe("/onboard"));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(path(router)).toBe("/onboard");

    act(() => AuthStore.setState({ user: account("bob") }));
    await waitFor(() => expect(path(router)).toBe("/home"));

    act(() => AuthStore.setState({ user: undefined, users: [] }));
    await waitFor(() => expect(path(router)).toBe("/onboard"));
  });

  it("redirects before a caller's own navigation after changing the account", async () => {
    const { router } = mountPage(installMockBridge(), "/");
    await waitFor(() => expect(path(router)).toBe("/onboard"));
    act(() => {
      AuthStore.setState({ user: account("alice"), users: [account("alice")] });
      void router.navigate({ to: "/onboard/confirm" });
    });
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(path(router)).toBe("/onboard/confirm");
  });
});

describe("TitleBar", () => {
  const clickButton = (id: string) => fireEvent.click(document.getElementById(id)!);
  const windowCommands = (bridge: MockBridge) => bridge.commands().filter((command) => command.startsWith("window."));

  it.each([
    ["linux", "close", ["window.close"]],
    ["linux", "minimize", ["window.minimize"]],
    ["linux", "maximize", ["window.toggle_maximize"]],
    ["macos", "close", ["window.minimize"]],
    ["macos", "minimize", ["window.minimize"]],
    ["macos", "maximize", ["window.is_fullscreen", "window.set_fullscreen"]],
  ])("on %s the %s button calls %j", async (platform, id, commands) => {
    const bridge = installMockBridge();
    PlatformStore.setState({ platform });
    render(<TitleBar />);
    clickButton(id);
    await waitFor(() => expect(windowCommands(bridge)).toEqual(commands));
    if (id === "maximize" && platform === "macos") {
      expect(bridge.calls.find((call) => call.command === "window.set_fullscreen")?.args).toEqual({ value: true });
    }
  });

  it("lists its buttons in the platform's order", () => {
    installMockBridge();
    for (const [platform, order] of [
      ["linux", ["minimize", "maximize", "close"]],
      ["macos", ["close", "minimize", "maximize"]],
    ] as const) {
      PlatformStore.setState({ platform });
      const { container, unmount } = render(<TitleBar className="extra" />);
      expect([...container.querySelectorAll("button")].map((button) => button.id)).toEqual(order);
      expect(container.firstElementChild).toHaveClass("extra");
      unmount();
    }
  });

  it("on macOS hides the buttons in full screen, learnt at each resize", async () => {
    let fullscreen = true;
    installMockBridge({ "window.is_fullscreen": () => fullscreen });
    PlatformStore.setState({ platform: "macos" });
    const { container } = render(<TitleBar />);
    expect(container.querySelectorAll("button")).toHaveLength(3);
    act(() => window.dispatchEvent(new Event("resize")));
    await waitFor(() => expect(container.querySelectorAll("button")).toHaveLength(0));
    fullscreen = false;
    act(() => window.dispatchEvent(new Event("resize")));
    await waitFor(() => expect(container.querySelectorAll("button")).toHaveLength(3));
  });

  it("leaves the window buttons' failures to the console", async () => {
    installMockBridge({ "window.close": () => Promise.reject("window gone") });
    PlatformStore.setState({ platform: "linux" });
    const failures: unknown[] = [];
    const onRejection = (reason: unknown) => failures.push(reason);
    process.on("unhandledRejection", onRejection);
    render(<TitleBar />);
    clickButton("close");
    await new Promise((resolve) => setTimeout(resolve, 10));
    process.off("unhandledRejection", onRejection);
    expect(failures).toEqual(["window gone"]);
    expect(screen.getAllByRole("button")).toHaveLength(3);
  });
});
