import { memo, type SVGProps } from "react";

interface SpinnerProps extends Omit<SVGProps<SVGSVGElement>, "stroke"> {
  stroke?: number;
}

const SPLINES = "0.61, 1, 0.88, 1; 0.12, 0, 0.39, 0";

/** A busy indicator: an arc that turns, grows to half the circle and shrinks away. */
export const Spinner = memo(function Spinner({ className = "", stroke = 12, ...rest }: SpinnerProps) {
  return (
    <svg
      width="44"
      height="44"
      viewBox="0 0 44 44"
      overflow="visible"
      className={`p-[3px] text-current ${className}`}
      {...rest}
    >
      <circle
        cx="50%"
        cy="50%"
        r="50%"
        fill="none"
        stroke="currentColor"
        strokeLinecap="round"
        strokeWidth={stroke}
        strokeDasharray="0 314.159%"
        strokeDashoffset="0%"
        style={{ transformOrigin: "center", transformBox: "fill-box" }}
      >
        <animateTransform
          attributeName="transform"
          type="rotate"
          from="-90"
          to="810"
          dur="2s"
          repeatCount="indefinite"
          calcMode="linear"
        />
        <animate
          attributeName="stroke-dashoffset"
          values="0%;0%;-157.080%"
          keyTimes="0;0.5;1"
          calcMode="spline"
          keySplines={SPLINES}
          dur="2s"
          repeatCount="indefinite"
        />
        <animate
          attributeName="stroke-dasharray"
          values="0% 314.159%;157.080% 157.080%;0% 314.159%"
          keyTimes="0;0.5;1"
          calcMode="spline"
          keySplines={SPLINES}
          dur="2s"
          repeatCount="indefinite"
        />
      </circle>
    </svg>
  );
});
