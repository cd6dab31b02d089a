// The keyboard walk's steps and axe-core's check of a screen, for the flows.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const AXE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** axe-core's critical and serious findings on the page as it is now, each with its elements. */
export async function seriousViolations(page) {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: AXE });
  return page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ["violations"] });
    return violations
      .filter((violation) => violation.impact === "critical" || violation.impact === "serious")
      .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(" ")).join(", ")}`);
  });
}

/** Checks `screen` once its animations have ended: a fading element is measured at its last colours. */
export async function assertAccessible(page, screen) {
  await page.waitForFunction(
    () => document.getAnimations().every((animation) => animation.effect?.getTiming().iterations === Infinity),
    null,
    { polling: 50, timeout: 10_000 },
  );
  assert.deepEqual(await seriousViolations(page), [], `axe-core on ${screen}`);
}

/** What the focused element is called: its label, placeholder or text. */
export const focusedName = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return "(body)";
    return (element.getAttribute("aria-label") || element.getAttribute("placeholder") || element.textContent || element.tagName).trim();
  });

/** Whether the focused element shows a ring: an outline that is drawn. */
export const focusRingShown = (page) =>
  page.evaluate(() => {
    const style = getComputedStyle(document.activeElement);
    return style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0;
  });

/** The focus is inside the element that `selector` finds. */
export const focusInside = (page, selector) => page.evaluate((selector) => !!document.activeElement?.closest(selector), selector);

/**
 * Presses Tab (Shift+Tab with `back`) until the focused element is called `name`, at most
 * `limit` times; every control passed on the way shows its ring, but those in `noRing`.
 */
export async function tabTo(page, name, { back = false, limit = 40, noRing = [] } = {}) {
  const passed = [];
  for (let step = 0; step < limit; step++) {
    await page.keyboard.press(back ? "Shift+Tab" : "Tab");
    const now = await focusedName(page);
    // Past the last control the browser itself holds the focus: the page has nothing there.
    if (now !== "(body)" && !noRing.includes(now) && !(await focusRingShown(page))) assert.fail(`no focus ring on "${now}"`);
    if (now === name) return;
    passed.push(now);
  }
  assert.fail(`"${name}" not reached by the keyboard; passed: ${passed.join(" | ")}`);
}

/** Tab and Shift+Tab, each pressed more times than the layer has controls, never leave it. */
export async function assertTabStaysIn(page, selector, presses = 12) {
  for (const key of ["Tab", "Shift+Tab"]) {
    for (let step = 0; step < presses; step++) {
      await page.keyboard.press(key);
      assert.ok(await focusInside(page, selector), `${key} left ${selector} for "${await focusedName(page)}"`);
    }
  }
}
