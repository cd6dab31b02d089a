// A spring as a CSS transition: its duration and a `linear()` easing drawn from its motion.

export interface SpringTransition {
  durationMs: number;
  easing: string;
}

const POINTS = 48;
// The spring has come to rest when it is this close to its end (as a share of the way).
const REST = 0.001;

/**
 * The way travelled (0 to 1, beyond 1 while it overshoots) at time t (s) by a mass of 1 on a
 * spring of `stiffness` with `damping`, starting at rest.
 */
export function springPosition(stiffness: number, damping: number, t: number): number {
  const natural = Math.sqrt(stiffness);
  const ratio = damping / (2 * natural);
  if (ratio < 1) {
    const damped = natural * Math.sqrt(1 - ratio * ratio);
    return 1 - Math.exp(-ratio * natural * t) * (Math.cos(damped * t) + ((ratio * natural) / damped) * Math.sin(damped * t));
  }
  // Critically damped or slower: the critical curve is a close enough stand-in for a switch.
  return 1 - Math.exp(-natural * t) * (1 + natural * t);
}

/** The transition a move on this spring takes, until it is within 0.1 % of its end. */
export function springTransition(stiffness: number, damping: number): SpringTransition {
  const natural = Math.sqrt(stiffness);
  const decay = Math.min(damping / 2, natural);
  const duration = Math.log(1 / REST) / decay;
  const points = Array.from({ length: POINTS + 1 }, (_, i) =>
    i === POINTS ? 1 : Number(springPosition(stiffness, damping, (duration * i) / POINTS).toFixed(4)),
  );
  return { durationMs: Math.round(duration * 1000), easing: `linear(${points.join(", ")})` };
}
