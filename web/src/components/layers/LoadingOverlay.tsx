import { memo, useId, useRef } from "react";
import { LoadingStore } from "../../stores/loading";
import { dragRegionProps } from "../../platform/dragRegion";
import { Spinner } from "../shared/Spinner";
import { useDialog } from "./useDialog";

/** The bar's fill: the share done, or a fixed 31 % when the total is unknown. */
export const barWidth = (current: number, max: number) => (max > 0 ? `${(current / max) * 100}%` : "31%");

export const LoadingOverlay = memo(function LoadingOverlay() {
  const status = LoadingStore((state) => state.status);
  const text = LoadingStore((state) => state.text);
  const subText = LoadingStore((state) => state.subText);
  const currentProgress = LoadingStore((state) => state.currentProgress);
  const maxProgress = LoadingStore((state) => state.maxProgress);
  const layer = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const subTextId = useId();
  // It holds the keyboard as it holds the pointer: no control, and Escape leaves it.
  useDialog(layer, status);

  if (!status) return null;
  const bar = currentProgress > 0;
  const texts = (
    <>
      <h1 id={titleId} className="mt-2 text-center text-2xl font-bold">
        {text}
      </h1>
      <p id={subTextId} className="text-center text-sm">
        {subText}
      </p>
    </>
  );
  return (
    <div
      {...dragRegionProps}
      ref={layer}
      tabIndex={-1}
      role="alertdialog"
      aria-modal="true"
      aria-busy="true"
      aria-labelledby={titleId}
      aria-describedby={subTextId}
      data-testid="loading-overlay"
      className="fixed inset-0 z-100 outline-none flex items-center justify-center bg-black/60 backdrop-blur-[8px]"
    >
      <div className="flex min-w-[16rem] flex-col items-center rounded-xl bg-body px-12 py-8">
        {bar ? (
          <>
            {texts}
            <div className="mt-6 h-2.5 w-full overflow-hidden rounded-2xl bg-white/6 outline outline-white/6 -outline-offset-1">
              <div
                role="progressbar"
                aria-labelledby={`${titleId} ${subTextId}`}
                aria-valuemin={0}
                aria-valuemax={maxProgress > 0 ? maxProgress : undefined}
                aria-valuenow={maxProgress > 0 ? currentProgress : undefined}
                className="h-full rounded-2xl bg-primary transition-[width] duration-75 ease-linear"
                style={{ width: barWidth(currentProgress, maxProgress) }}
              />
            </div>
          </>
        ) : (
          <>
            <Spinner className="h-20 w-auto" />
            {texts}
          </>
        )}
      </div>
    </div>
  );
});
