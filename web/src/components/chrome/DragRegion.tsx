import { dragRegionProps } from "../../platform/dragRegion";

/** An invisible 32-px strip at the top of its positioned parent by which the window is moved. */
export function DragRegion({ className = "" }: { className?: string }) {
  return <div {...dragRegionProps} className={`absolute top-0 left-0 h-8 w-full ${className}`} />;
}
