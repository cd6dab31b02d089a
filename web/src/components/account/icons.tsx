// Icons of the account pages and menus; each takes the colour of its element.
import type { SVGProps } from "react";

type IconProps = SVGProps<SVGSVGElement>;

const stroked = {
  viewBox: "0 0 24 24",
  fill: "none",
  stroke: "currentColor",
  strokeWidth: 2,
  strokeLinecap: "round",
  strokeLinejoin: "round",
} as const;

export function ArrowRightIcon(props: IconProps) {
  return (
    <svg {...stroked} {...props}>
      <path d="M5 12h14M13 6l6 6-6 6" />
    </svg>
  );
}

export function EyeIcon(props: IconProps) {
  return (
    <svg {...stroked} {...props}>
      <path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12Z" />
      <circle cx="12" cy="12" r="3" />
    </svg>
  );
}

export function BinIcon(props: IconProps) {
  return (
    <svg {...stroked} {...props}>
      <path d="M4 7h16M10 11v6M14 11v6M6 7l1 13h10l1-13M9 7V4h6v3" />
    </svg>
  );
}

export function PlusIcon(props: IconProps) {
  return (
    <svg {...stroked} {...props}>
      <path d="M12 5v14M5 12h14" />
    </svg>
  );
}

export function ShirtIcon(props: IconProps) {
  return (
    <svg {...stroked} {...props}>
      <path d="M8 3 3 6l2 5 3-1v11h8V10l3 1 2-5-5-3c0 2-1.8 3-4 3S8 5 8 3Z" />
    </svg>
  );
}

export function HandIcon(props: IconProps) {
  return (
    <svg {...stroked} {...props}>
      <path d="M8 13V5.5a1.5 1.5 0 0 1 3 0V12M11 11.5v-8a1.5 1.5 0 0 1 3 0V12M14 6.5a1.5 1.5 0 0 1 3 0V12M17 8.5a1.5 1.5 0 0 1 3 0V15a6 6 0 0 1-6 6h-2a6 6 0 0 1-5-2.7L4.3 14a1.5 1.5 0 0 1 2.5-1.7L8 14" />
    </svg>
  );
}
