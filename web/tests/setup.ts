import "@testing-library/jest-dom/vitest";
import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";
import { removeMockBridge } from "./mockBridge";

afterEach(() => {
  cleanup();
  removeMockBridge();
});

// jsdom has no scrolling; the router restores scroll positions on navigation.
window.scrollTo = () => {};
// Nor element scrolling, which the news row uses on each drawing.
Element.prototype.scrollTo = () => {};
