import type { SVGProps } from "react";

export function BackChevron(props: SVGProps<SVGSVGElement>) {
  return (
    <svg viewBox="0 0 9 14" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" {...props}>
      <path d="M7.5 1.5 2 7l5.5 5.5" />
    </svg>
  );
}

export function ForwardChevron(props: SVGProps<SVGSVGElement>) {
  return (
    <svg viewBox="0 0 9 14" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" {...props}>
      <path d="M1.5 1.5 7 7l-5.5 5.5" />
    </svg>
  );
}
