import { useCallback, useLayoutEffect, useRef, type RefObject } from "react";

// A dialog or overlay holds the keyboard while it is open: it takes the focus, Tab and Shift+Tab
// go round its own controls, Escape does what its backdrop does, and the focus goes back to what
// opened it once it closes. Everything else is inert, except what is marked to stay above every
// layer (the window buttons), which keeps the pointer but is left out of the Tab round.

export interface DialogOptions {
  /** What Escape does; absent for a dialog that Escape leaves open. */
  onEscape?: () => void;
  /** The control that takes the focus on opening; by default the first one, else the layer. */
  initialFocus?: RefObject<HTMLElement | null>;
}

/** Marks an element that stays reachable by the pointer above every dialog. */
export const ABOVE_DIALOGS = { "data-above-dialogs": "" };

/** Marks the control a dialog focused itself, so that it shows its ring whatever moved the focus. */
export const FOCUS_RING_ATTRIBUTE = "data-focus-ring";

interface OpenDialog {
  layer: HTMLElement;
  options: { readonly current: DialogOptions };
  /** Where the focus goes back to: the opener, else the nearest control before it that is left. */
  returnTo: HTMLElement[];
}

const open: OpenDialog[] = [];
let madeInert = new Set<HTMLElement>();

const TABBABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "iframe",
  "[tabindex]",
].join(",");

/** The layer's controls in Tab order (the document's; the page sets no positive tabindex). */
export function tabbables(layer: HTMLElement): HTMLElement[] {
  return [...layer.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (element) =>
      element.tabIndex >= 0 &&
      !element.closest("[inert],[hidden]") &&
      (typeof element.checkVisibility !== "function" || element.checkVisibility({ visibilityProperty: true })),
  );
}

/** What must be inert: everything but the top dialog, the elements above dialogs and their ancestors. */
function toMakeInert(): Set<HTMLElement> {
  const inert = new Set<HTMLElement>();
  const top = open.at(-1);
  if (!top) return inert;
  const kept = new Set<Element>([top.layer, ...document.querySelectorAll("[data-above-dialogs]")]);
  const onPath = new Set<Element>([document.body]);
  for (const element of kept) {
    for (let node: Element | null = element; node && node !== document.body; node = node.parentElement) onPath.add(node);
  }
  for (const element of onPath) {
    if (kept.has(element)) continue;
    for (const child of element.children) {
      if (!onPath.has(child) && child instanceof HTMLElement && (madeInert.has(child) || !child.hasAttribute("inert"))) inert.add(child);
    }
  }
  return inert;
}

function applyInert() {
  const wanted = toMakeInert();
  for (const element of madeInert) if (!wanted.has(element)) element.removeAttribute("inert");
  for (const element of wanted) if (!madeInert.has(element)) element.setAttribute("inert", "");
  madeInert = wanted;
}

// Parts of the page that mount while a dialog is open (the window buttons of a layout that comes
// after the start-up's overlay) take their place too.
let pending = false;
const pageChanges = new MutationObserver(() => {
  if (pending) return;
  pending = true;
  queueMicrotask(() => {
    pending = false;
    applyInert();
  });
});

function focusWithRing(element: HTMLElement) {
  element.setAttribute(FOCUS_RING_ATTRIBUTE, "");
  element.addEventListener("blur", () => element.removeAttribute(FOCUS_RING_ATTRIBUTE), { once: true });
  element.focus();
}

function focusInitial(dialog: OpenDialog) {
  const chosen = dialog.options.current.initialFocus?.current;
  const target = chosen && dialog.layer.contains(chosen) ? chosen : (tabbables(dialog.layer)[0] ?? dialog.layer);
  if (target === dialog.layer) dialog.layer.focus();
  else focusWithRing(target);
}

function onKeyDown(event: KeyboardEvent) {
  const top = open.at(-1);
  if (!top) return;
  if (event.key === "Escape") {
    const onEscape = top.options.current.onEscape;
    event.preventDefault();
    onEscape?.();
    return;
  }
  // WebKitGTK names Shift+Tab (GTK's ISO_Left_Tab) "Unidentified": the key's place tells.
  if (event.key !== "Tab" && event.code !== "Tab") return;
  event.preventDefault();
  const controls = tabbables(top.layer);
  if (controls.length === 0) {
    top.layer.focus();
    return;
  }
  const at = controls.indexOf(document.activeElement as HTMLElement);
  const step = event.shiftKey ? -1 : 1;
  const next = at < 0 ? (event.shiftKey ? controls.length - 1 : 0) : (at + step + controls.length) % controls.length;
  controls[next].focus();
}

function push(dialog: OpenDialog) {
  if (open.length === 0) {
    document.addEventListener("keydown", onKeyDown, true);
    pageChanges.observe(document.body, { childList: true, subtree: true });
  }
  open.push(dialog);
  applyInert();
  focusInitial(dialog);
}

function remove(dialog: OpenDialog) {
  const at = open.indexOf(dialog);
  if (at < 0) return;
  const wasTop = at === open.length - 1;
  open.splice(at, 1);
  // A dialog opened from inside this one goes back to where this one would.
  for (const other of open.slice(at)) {
    if (other.returnTo[0] && dialog.layer.contains(other.returnTo[0])) other.returnTo = dialog.returnTo;
  }
  applyInert();
  if (open.length === 0) {
    document.removeEventListener("keydown", onKeyDown, true);
    pageChanges.disconnect();
  }
  if (!wasTop) return;
  const top = open.at(-1);
  const back = dialog.returnTo.find(
    (element) => element.isConnected && tabbables(element.parentElement ?? document.body).includes(element) && (!top || top.layer.contains(element)),
  );
  if (back) back.focus();
  else if (top) focusInitial(top);
}

/** The focused control, then the controls before it, nearest first. */
function returnPlaces(): HTMLElement[] {
  const focused = document.activeElement;
  if (!(focused instanceof HTMLElement) || focused === document.body) return [];
  const controls = tabbables(document.body);
  const at = controls.indexOf(focused);
  return [focused, ...controls.slice(0, Math.max(at, 0)).reverse()];
}

/**
 * Holds the keyboard in `layer` while `active`: give the layer `tabIndex={-1}` so that it can
 * take the focus when it has no control of its own.
 */
export function useDialog(layer: RefObject<HTMLElement | null>, active: boolean, options: DialogOptions = {}) {
  const current = useRef(options);
  current.current = options;
  const shown = useRef<OpenDialog | undefined>(undefined);
  // At the commit itself, so that nothing stays inert once the layer has gone.
  useLayoutEffect(() => {
    const element = layer.current;
    if (!active || !element) return;
    const dialog: OpenDialog = { layer: element, options: current, returnTo: returnPlaces() };
    shown.current = dialog;
    push(dialog);
    return () => {
      shown.current = undefined;
      remove(dialog);
    };
  }, [active, layer]);
  /** Gives the focus again as on opening, for a dialog whose content was replaced. */
  return useCallback(() => {
    if (shown.current && shown.current === open.at(-1)) focusInitial(shown.current);
  }, []);
}
