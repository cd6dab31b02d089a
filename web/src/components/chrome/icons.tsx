import type { SVGProps } from "react";

export function CloseIcon(props: SVGProps<SVGSVGElement>) {
  return (
    <svg viewBox="0 0 24 24" fill="currentColor" {...props}>
      <path d="M5 6.4 6.4 5 19 17.6 17.6 19Z M17.6 5 19 6.4 6.4 19 5 17.6Z" />
    </svg>
  );
}

export function MaximizeIcon(props: SVGProps<SVGSVGElement>) {
  return (
    <svg viewBox="0 0 12 12" {...props}>
      <path
        fill="#E4E4E4"
        fillRule="evenodd"
        d="M3.33 0h5.34A3.33 3.33 0 0 1 12 3.33v5.34A3.33 3.33 0 0 1 8.67 12H3.33A3.33 3.33 0 0 1 0 8.67V3.33A3.33 3.33 0 0 1 3.33 0Zm0 1.33a2 2 0 0 0-2 2v5.34a2 2 0 0 0 2 2h5.34a2 2 0 0 0 2-2V3.33a2 2 0 0 0-2-2Z"
      />
    </svg>
  );
}

export function MinimizeIcon(props: SVGProps<SVGSVGElement>) {
  return (
    <svg viewBox="0 0 12 2" {...props}>
      <rect width="12" height="2" rx="1" fill="#E4E4E4" />
    </svg>
  );
}
