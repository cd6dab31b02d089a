// Elements marked with DRAG_REGION move the window: pressing the left button on the element
// itself and moving starts the drag (a plain click stays a click); a double click toggles
// between maximized and normal.
import * as appWindow from "./window";

export const DRAG_REGION = "data-drag-region";
export const dragRegionProps = { [DRAG_REGION]: "" } as const;

const DRAG_THRESHOLD = 3;

const isRegion = (target: EventTarget | null): target is Element =>
  target instanceof Element && target.hasAttribute(DRAG_REGION);

export function installDragRegions(root: Document = document): () => void {
  let pressed: { x: number; y: number } | undefined;

  const onMouseDown = (event: MouseEvent) => {
    pressed = event.button === 0 && event.detail < 2 && isRegion(event.target) ? { x: event.screenX, y: event.screenY } : undefined;
  };
  const onMouseMove = (event: MouseEvent) => {
    if (!pressed) return;
    if ((event.buttons & 1) === 0) {
      pressed = undefined;
      return;
    }
    if (Math.abs(event.screenX - pressed.x) + Math.abs(event.screenY - pressed.y) < DRAG_THRESHOLD) return;
    pressed = undefined;
    void appWindow.startDragging();
  };
  const onMouseUp = () => {
    pressed = undefined;
  };
  const onDoubleClick = (event: MouseEvent) => {
    if (event.button === 0 && isRegion(event.target)) void appWindow.internalToggleMaximize();
  };

  root.addEventListener("mousedown", onMouseDown);
  root.addEventListener("mousemove", onMouseMove);
  root.addEventListener("mouseup", onMouseUp);
  root.addEventListener("dblclick", onDoubleClick);
  return () => {
    root.removeEventListener("mousedown", onMouseDown);
    root.removeEventListener("mousemove", onMouseMove);
    root.removeEventListener("mouseup", onMouseUp);
    root.removeEventListener("dblclick", onDoubleClick);
  };
}
