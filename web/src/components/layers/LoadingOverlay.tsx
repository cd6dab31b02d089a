import { memo } from "react";
import { LoadingStore } from "../../stores/loading";
import { dragRegionProps } from "../../platform/dragRegion";
import { Spinner } from "../shared/Spinner";

/** The bar's fill: the share done, or a fixed 31 % when the total is unknown. */
export const barWidth = (current: number, max: number) => (max > 0 ? `${(current / max) * 100}%` : "31%");

export const LoadingOverlay = memo(function LoadingOverlay() {
  const status = LoadingStore((state) => state.status);
  const text = LoadingStore((state) => state.text);
  const subText = LoadingStore((state) => state.subText);
  const currentProgress = LoadingStore((state) => state.currentProgress);
  const maxProgress = LoadingStore((state) => state.maxProgress);

  if (!status) return null;
  const bar = currentProgress > 0;
  const texts = (
    <>
      <h1 className="mt-2 text-center text-2xl font-bold">{text}</h1>
      <p className="text-center text-sm">{subText}</p>
    </>
  );
  return (
    <div
      {...dragRegionProps}
      data-testid="loading-overlay"
      className="fixed inset-0 z-100 flex items-center justify-center bg-black/60 backdrop-blur-[8px]"
    >
      <div className="flex min-w-[16rem] flex-col items-center rounded-xl bg-body px-12 py-8">
        {bar ? (
          <>
            {texts}
            <div className="mt-6 h-2.5 w-full overflow-hidden rounded-2xl bg-white/6 outline outline-white/6 -outline-offset-1">
              <div
                role="progressbar"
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
