import { describe, expect, it, vi } from "vitest";
import { installMockBridge } from "../tests/mockBridge";
import { renderApp } from "./renderApp";
import { installDragRegions } from "./platform/dragRegion";

describe("renderApp", () => {
  it("mounts nothing when the element already has content", () => {
    installMockBridge();
    document.body.innerHTML = '<div id="app"><p>already here</p></div>';
    renderApp();
    expect(document.getElementById("app")!.innerHTML).toBe("<p>already here</p>");
  });

  it("writes unhandled rejections to the console only", () => {
    installMockBridge();
    document.body.innerHTML = '<div id="app"><p></p></div>';
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    renderApp();
    const event = new Event("unhandledrejection") as PromiseRejectionEvent;
    Object.assign(event, { reason: "window gone" });
    window.dispatchEvent(event);
    expect(error).toHaveBeenCalledWith("window gone");
  });
});

describe("drag regions", () => {
  const region = () => {
    document.body.innerHTML = '<div id="r" data-drag-region=""><span id="inner"></span></div>';
    return document.getElementById("r")!;
  };
  const windowCommands = (bridge: ReturnType<typeof installMockBridge>) =>
    bridge.commands().filter((command) => command.startsWith("window."));

  it.each([
    ["a press and a move on the region", "r", 0, 10, ["window.start_dragging"]],
    ["a plain click on the region", "r", 0, 0, []],
    ["a press and a move inside a child", "inner", 0, 10, []],
    ["a right press and a move", "r", 2, 10, []],
  ])("%s moves the window: %j", (_, target, button, distance, commands) => {
    const bridge = installMockBridge();
    region();
    const uninstall = installDragRegions();
    const element = document.getElementById(target)!;
    element.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button, screenX: 100, screenY: 100 }));
    element.dispatchEvent(new MouseEvent("mousemove", { bubbles: true, buttons: button === 0 ? 1 : 2, screenX: 100 + distance, screenY: 100 }));
    element.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
    uninstall();
    expect(windowCommands(bridge)).toEqual(commands);
  });

  it("a double click on the region toggles maximized", () => {
    const bridge = installMockBridge();
    region().dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
    expect(windowCommands(bridge)).toEqual([]);
    const uninstall = installDragRegions();
    document.getElementById("r")!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
    document.getElementById("inner")!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
    uninstall();
    expect(windowCommands(bridge)).toEqual(["window.internal_toggle_maximize"]);
  });
});
