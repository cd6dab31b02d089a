// Addresses taken from remote documents are used only in these forms.

const LINK_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

function parse(address: unknown): URL | undefined {
  if (typeof address !== "string" || address.trim() === "") return undefined;
  try {
    return new URL(address);
  } catch {
    return undefined;
  }
}

const otherOrigin = (url: URL) => url.protocol === "mailto:" || url.protocol === "tel:" || url.origin !== window.location.origin;

/** The address a link may lead to: absolute http, https, mailto or tel of another origin; else undefined. */
export function externalLinkHref(address: unknown): string | undefined {
  const url = parse(address);
  return url && LINK_SCHEMES.has(url.protocol) && otherOrigin(url) ? url.href : undefined;
}

/** The address a frame may load: absolute https of another origin; else undefined. */
export function embeddableFrameSource(address: unknown): string | undefined {
  const url = parse(address);
  return url && url.protocol === "https:" && otherOrigin(url) ? url.href : undefined;
}
