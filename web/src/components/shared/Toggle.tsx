import { motion } from "framer-motion";

interface ToggleProps {
  value: boolean;
  onChange(value: boolean): void;
  /** What the switch is for, as a screen reader says it. */
  label?: string;
  className?: string;
}

/** A switch; it shows whatever `value` its owner passes. */
export function Toggle({ value, onChange, label, className = "" }: ToggleProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={value}
      aria-label={label}
      onClick={() => onChange(!value)}
      className={`flex h-6 w-10 rounded-full p-0.5 ${value ? "justify-end bg-primary" : "justify-start bg-dark"} ${className}`}
    >
      <motion.span
        layout
        transition={{ type: "spring", stiffness: 700, damping: 35 }}
        className={`aspect-square h-full rounded-full bg-white ${value ? "" : "mix-blend-luminosity"}`}
      />
    </button>
  );
}
