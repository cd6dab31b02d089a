import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { AnimatePresence, motion } from "framer-motion";

interface DropdownProps<T> {
  midi?: boolean;
  options: T[];
  id: string;
  value: T;
  onChange(value: T): void;
  displayValue(value: T): string;
}

const MAX_WIDTH = 360;

function Chevron() {
  return (
    <svg viewBox="0 0 9 6" className="h-[6px] w-[9px] shrink-0" fill="none" stroke="currentColor" strokeWidth="1.5">
      <path d="M1 1l3.5 3.5L8 1" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

/** A button's width with its label uncut. */
function neededWidth(button: HTMLElement): number {
  const label = button.querySelector<HTMLElement>("[data-label]");
  if (!label) return button.scrollWidth;
  return button.offsetWidth - label.clientWidth + label.scrollWidth;
}

/** A select box whose width follows its widest label, up to 360 px. */
export function Dropdown<T>({ midi = false, options, id, value, onChange, displayValue }: DropdownProps<T>) {
  const [open, setOpen] = useState(false);
  const [width, setWidth] = useState(96);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onDocumentClick = (event: MouseEvent) => {
      const target = event.target;
      if (!(target instanceof Element) || !target.closest(`.${CSS.escape(id)}`)) setOpen(false);
    };
    document.addEventListener("click", onDocumentClick);
    setOpen(false);
    return () => document.removeEventListener("click", onDocumentClick);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useLayoutEffect(() => {
    const buttons = root.current?.querySelectorAll("button") ?? [];
    let widest = 0;
    buttons.forEach((button) => (widest = Math.max(widest, neededWidth(button))));
    setWidth(widest);
  }, [open, options]);

  return (
    <div
      key={id}
      ref={root}
      className={`${id} relative min-w-36`}
      style={{ width: Math.min(width, MAX_WIDTH), maxWidth: MAX_WIDTH }}
    >
      <button
        type="button"
        onClick={() => setOpen(!open)}
        className={`flex h-10 w-full items-center justify-between gap-2 rounded-lg bg-dark text-sm ${midi ? "px-2 py-1.5" : "px-3 py-1"}`}
      >
        <span data-label className="truncate whitespace-nowrap">
          {displayValue(value)}
        </span>
        <Chevron />
      </button>
      <AnimatePresence>
        {open && (
          <motion.div
            initial={{ opacity: 0, scale: 0.9 }}
            animate={{ opacity: 1, scale: 1 }}
            exit={{ opacity: 0, scale: 0.9 }}
            className="absolute top-full left-0 z-10 mt-2 flex w-max min-w-full flex-col gap-1 rounded-lg bg-dark/90 p-1 shadow-lg backdrop-blur"
          >
            {options.map((option, index) => (
              <button
                type="button"
                key={index}
                title={displayValue(option)}
                onClick={() => {
                  onChange(option);
                  setOpen(false);
                }}
                className={`w-full truncate rounded-md p-3 text-left whitespace-nowrap hover:bg-primary ${option === value ? "bg-primary" : ""}`}
              >
                {displayValue(option)}
              </button>
            ))}
          </motion.div>
        )}
      </AnimatePresence>
    </div>
  );
}
