import { cloneElement, useEffect, useRef, type MouseEvent as ReactMouseEvent, type ReactElement } from "react";

interface DragScrollProps {
  rootClass?: string;
  children: ReactElement;
}

const SPEED = 1.5;

/** Lets the one child container be scrolled sideways by dragging it with the mouse. */
export function DragScroll({ rootClass = "", children }: DragScrollProps) {
  const element = useRef<HTMLElement>(null);
  const stopDragging = useRef<() => void>();

  useEffect(() => () => stopDragging.current?.(), []);

  const onMouseDown = (event: ReactMouseEvent) => {
    const container = element.current;
    if (!container) return;
    stopDragging.current?.();
    // Inline and important: the style sheet makes every element scroll smoothly.
    container.style.setProperty("scroll-behavior", "auto", "important");
    const startX = event.clientX - container.offsetLeft;
    const startScroll = container.scrollLeft;

    const onMove = (move: MouseEvent) => {
      move.preventDefault();
      container.scrollLeft = startScroll - (move.clientX - container.offsetLeft - startX) * SPEED;
    };
    const onEnd = () => stopDragging.current?.();
    container.addEventListener("mousemove", onMove);
    container.addEventListener("mouseup", onEnd);
    container.addEventListener("mouseleave", onEnd);
    stopDragging.current = () => {
      container.style.setProperty("scroll-behavior", "smooth", "important");
      container.removeEventListener("mousemove", onMove);
      container.removeEventListener("mouseup", onEnd);
      container.removeEventListener("mouseleave", onEnd);
      stopDragging.current = undefined;
    };
  };

  return (
    <div className={`${rootClass} w-full`}>
      {cloneElement(children as ReactElement<Record<string, unknown>>, {
        ref: element,
        onMouseDown,
        style: { cursor: "grab", userSelect: "none" },
      })}
    </div>
  );
}
