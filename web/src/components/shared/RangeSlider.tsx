import { useEffect, useRef, useState, type ReactNode } from "react";
import { motion } from "framer-motion";

interface RangeSliderProps {
  min: number;
  max: number;
  value: number;
  onChange(value: number): void;
  title?: string;
  icon?: ReactNode;
  className?: string;
}

export const THUMB_ID = "rangeThumbehe";
const HOLD_DELAY = 200;

/** The thumb block's left margin for the fraction `f` of the range. */
export function thumbMargin(value: number, min: number, max: number, thumbWidth: number): string {
  const f = (value - min) / (max - min);
  return `calc(${f * 100}% - ${f * thumbWidth}px)`;
}

const thumbWidth = () => document.getElementById(THUMB_ID)?.offsetWidth ?? 20;

export function RangeSlider({ min, max, value, onChange, title, icon, className = "" }: RangeSliderProps) {
  const [shown, setShown] = useState(value);
  const [held, setHeld] = useState(false);
  const holdTimer = useRef<ReturnType<typeof setTimeout>>();
  const release = useRef<() => void>();

  useEffect(() => setShown(value), [value]);
  useEffect(() => () => release.current?.(), []);

  // Held for more than HOLD_DELAY, the thumb follows the pointer without easing. The release
  // listener is in place from the press on, so a release anywhere ends the hold.
  const onMouseDown = () => {
    release.current?.();
    holdTimer.current = setTimeout(() => setHeld(true), HOLD_DELAY);
    const onMouseUp = () => release.current?.();
    document.addEventListener("mouseup", onMouseUp);
    release.current = () => {
      clearTimeout(holdTimer.current);
      setHeld(false);
      document.removeEventListener("mouseup", onMouseUp);
      release.current = undefined;
    };
  };

  return (
    <div className={`relative flex h-[26px] w-48 items-center overflow-hidden rounded-full bg-white/5 ${className}`}>
      <motion.div
        className="relative h-[26px] w-[26px] shrink-0"
        initial={false}
        animate={{ marginLeft: thumbMargin(shown, min, max, thumbWidth()) }}
        transition={{ type: "tween", duration: held ? 0 : 0.2 }}
      >
        <div className="absolute top-0 right-0 h-[26px] w-screen bg-primary" />
        <div id={THUMB_ID} className="absolute top-px right-px h-6 w-6 rounded-full bg-white" />
      </motion.div>
      {icon && <div className="pointer-events-none absolute top-1/2 left-1 -translate-y-1/2">{icon}</div>}
      <input
        type="range"
        className="absolute inset-0 h-full w-full cursor-pointer opacity-0"
        min={min}
        max={max}
        step={1}
        title={title}
        aria-label={title}
        value={shown}
        onMouseDown={onMouseDown}
        onChange={(event) => {
          const next = Number(event.target.value);
          setShown(next);
          onChange(next);
        }}
      />
    </div>
  );
}
