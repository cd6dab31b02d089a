// The breadcrumb's crumbs for a location's path.

export const CRUMB_LABELS: Record<string, string> = {
  Home: "Accueil",
  Settings: "Paramètres",
};

export const ROOT_CRUMB = "Accueil";

export interface Crumb {
  to: string;
  label: string;
}

const capitalised = (segment: string) => segment.charAt(0).toUpperCase() + segment.slice(1);

/** One crumb per non-empty segment: the path up to it, and its label. */
export function crumbsOf(pathname: string): Crumb[] {
  const segments = pathname.split("/").filter((segment) => segment !== "");
  return segments.map((segment, index) => {
    const key = capitalised(segment);
    return {
      to: `/${segments.slice(0, index + 1).join("/")}`,
      label: Object.hasOwn(CRUMB_LABELS, key) ? CRUMB_LABELS[key] : key,
    };
  });
}
