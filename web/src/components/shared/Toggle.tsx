import { springTransition } from "../../lib/springEasing";

interface ToggleProps {
  value: boolean;
  onChange(value: boolean): void;
  /** What the switch is for, as a screen reader says it. */
  label?: string;
  className?: string;
}

// The knob's move: a spring of stiffness 700 and damping 35, as a CSS transition (a script-driven
// layout animation kept memory in the web view at every flip).
const KNOB_SPRING = springTransition(700, 35);
const knobMove = { transition: `translate ${KNOB_SPRING.durationMs}ms ${KNOB_SPRING.easing}` };

/** A switch; it shows whatever `value` its owner passes. */
export function Toggle({ value, onChange, label, className = "" }: ToggleProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={value}
      aria-label={label}
      onClick={() => onChange(!value)}
      className={`flex h-6 w-10 rounded-full p-0.5 ${value ? "bg-primary" : "bg-dark"} ${className}`}
    >
      <span
        style={knobMove}
        className={`aspect-square h-full rounded-full bg-white ${value ? "translate-x-4" : "translate-x-0 mix-blend-luminosity"}`}
      />
    </button>
  );
}
