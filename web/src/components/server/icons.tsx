import type { SVGProps } from "react";

export function GridIcon(props: SVGProps<SVGSVGElement>) {
  return (
    <svg viewBox="0 0 16 16" fill="currentColor" {...props}>
      <rect x="1" y="1" width="6" height="6" rx="1.5" />
      <rect x="9" y="1" width="6" height="6" rx="1.5" />
      <rect x="1" y="9" width="6" height="6" rx="1.5" />
      <rect x="9" y="9" width="6" height="6" rx="1.5" />
    </svg>
  );
}

export function ShapesIcon(props: SVGProps<SVGSVGElement>) {
  return (
    <svg viewBox="0 0 24 24" fill="currentColor" {...props}>
      <path d="M7 2 12 10H2Z" />
      <circle cx="17.5" cy="6.5" r="4.5" />
      <rect x="3" y="13" width="8" height="8" rx="1.5" />
      <path d="M17.5 13 22 17.5 17.5 22 13 17.5Z" />
    </svg>
  );
}
