// Icons used in several parts of the page; each takes the colour of its element.
import type { SVGProps } from "react";

type IconProps = SVGProps<SVGSVGElement>;

const chevron = {
  viewBox: "0 0 9 14",
  fill: "none",
  stroke: "currentColor",
  strokeWidth: "2",
  strokeLinecap: "round",
  strokeLinejoin: "round",
} as const;

export function ChevronLeft(props: IconProps) {
  return (
    <svg {...chevron} {...props}>
      <path d="M7.5 1.5 2 7l5.5 5.5" />
    </svg>
  );
}

export function ChevronRight(props: IconProps) {
  return (
    <svg {...chevron} {...props}>
      <path d="M1.5 1.5 7 7l-5.5 5.5" />
    </svg>
  );
}

/** An open circle with an arrow head: refresh. */
export function CircularArrow(props: IconProps) {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2.2" strokeLinecap="round" strokeLinejoin="round" {...props}>
      <path d="M20 12a8 8 0 1 1-2.34-5.66" />
      <path d="M20 4v4h-4" />
    </svg>
  );
}
