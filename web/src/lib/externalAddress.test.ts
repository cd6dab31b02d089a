import { describe, expect, it } from "vitest";
import { embeddableFrameSource, externalLinkHref } from "./externalAddress";

const own = window.location.origin;

describe("addresses from remote documents", () => {
  it.each([
    ["https://example.org/news/1", "https://example.org/news/1"],
    ["http://example.org/", "http://example.org/"],
    ["mailto:contact@example.org", "mailto:contact@example.org"],
    ["tel:+33123456789", "tel:+33123456789"],
    ["javascript:alert(1)", undefined],
    ["data:text/html,<b>x</b>", undefined],
    ["file:///etc/passwd", undefined],
    ["/home/settings", undefined],
    ["example.org", undefined],
    [`${own}/home`, undefined],
    ["", undefined],
    ["   ", undefined],
    [undefined, undefined],
    [42, undefined],
  ])("link %s leads to %s", (address, href) => {
    expect(externalLinkHref(address)).toBe(href);
  });

  it.each([
    ["https://video.example.org/embed/abc", "https://video.example.org/embed/abc"],
    ["http://video.example.org/embed/abc", undefined],
    ["javascript:alert(1)", undefined],
    ["about:blank", undefined],
    ["/rem.json", undefined],
    [`${own}/index.html`, undefined],
    ["", undefined],
    [null, undefined],
  ])("frame source %s loads %s", (address, src) => {
    expect(embeddableFrameSource(address)).toBe(src);
  });
});
