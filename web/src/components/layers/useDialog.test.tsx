import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { ModalDialog } from "./ModalDialog";
import { LoadingOverlay } from "./LoadingOverlay";
import { ABOVE_DIALOGS } from "./useDialog";
import { ModalStore, showModal } from "../../stores/modal";
import { clearLoading, setLoading } from "../../stores/loading";

// A route with its window buttons above every layer and controls behind the layers, then the layers.
function Page({ header = true }: { header?: boolean }) {
  return (
    <>
      <div>
        {header && (
          <div {...ABOVE_DIALOGS}>
            <button type="button">Fermer</button>
          </div>
        )}
        <main>
          <button type="button">Accueil</button>
          <button type="button">Lancer</button>
        </main>
      </div>
      <LoadingOverlay />
      <ModalDialog />
    </>
  );
}

const focused = () => document.activeElement?.textContent || document.activeElement?.tagName;
const press = (key: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(document.activeElement ?? document.body, { key, ...init });
const inert = (name: string) => screen.getByRole("button", { name, hidden: true }).closest("[inert]") !== null;

afterEach(() => {
  act(() => {
    ModalStore.getState().clear();
    clearLoading();
  });
});

describe("dialogs and the keyboard", () => {
  it("a confirmation takes the focus on Done, keeps Tab and Shift+Tab inside, and Escape cancels back to its opener", () => {
    render(<Page />);
    const action = vi.fn();
    screen.getByText("Lancer").focus();
    act(() => showModal({ title: "Changer de compte", message: "Sûr ?", action }));
    expect(screen.getByRole("dialog", { name: "Changer de compte" })).toBeInTheDocument();
    expect(focused()).toBe("Done");
    expect(document.activeElement).toHaveAttribute("data-focus-ring");

    press("Tab");
    expect(focused()).toBe("Cancel");
    press("Tab");
    expect(focused()).toBe("Done");
    // WebKitGTK names Shift+Tab "Unidentified".
    press("Unidentified", { code: "Tab", shiftKey: true });
    expect(focused()).toBe("Cancel");
    press("Tab", { shiftKey: true });
    expect(focused()).toBe("Done");
    // Behind the dialog the page is out of reach; the window buttons are not.
    expect([inert("Accueil"), inert("Lancer"), inert("Fermer")]).toEqual([true, true, false]);

    act(() => void press("Escape"));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(action).not.toHaveBeenCalled();
    expect(focused()).toBe("Lancer");
    expect(document.querySelectorAll("[inert]")).toHaveLength(0);
  });

  it.each([
    ["a forced dialog", () => showModal({ title: "Erreur", message: "x", action: () => {}, force: true })],
    ["the loading overlay", () => setLoading("Veuillez patienter", "Lancement du jeu...")],
  ])("%s stays on Escape and holds the focus", (_, open) => {
    render(<Page />);
    screen.getByText("Lancer").focus();
    act(open);
    const layer = document.querySelector("[aria-modal=true]")!;
    expect(layer.contains(document.activeElement)).toBe(true);
    act(() => void press("Escape"));
    press("Tab", { shiftKey: true });
    press("Tab");
    expect(document.querySelector("[aria-modal=true]")).toBe(layer);
    expect(layer.contains(document.activeElement)).toBe(true);
  });

  it("a dialog that replaces the loading overlay gives the focus back to what started the overlay", () => {
    render(<Page />);
    screen.getByText("Lancer").focus();
    act(() => setLoading("Veuillez patienter", "Lancement du jeu..."));
    act(() => showModal({ title: "Game crashed", message: "exit 1" }));
    expect(screen.queryByTestId("loading-overlay")).not.toBeInTheDocument();
    expect(focused()).toBe("Done");
    act(() => void press("Escape"));
    expect(focused()).toBe("Lancer");
  });

  it("window buttons that mount while a dialog is open stay reachable", async () => {
    const { rerender } = render(<Page header={false} />);
    act(() => setLoading("Veuillez patienter", "Chargement des paramètres..."));
    rerender(<Page />);
    await act(async () => {});
    expect([inert("Lancer"), inert("Fermer")]).toEqual([true, false]);
  });

  it("when its opener has gone, the focus goes back to the control before it", () => {
    function Menu() {
      const [open, setOpen] = useState(true);
      return (
        <>
          <button type="button" onClick={() => setOpen(false)}>
            Alice
          </button>
          {open && <button type="button">Changer</button>}
          <ModalDialog />
        </>
      );
    }
    render(<Menu />);
    screen.getByText("Changer").focus();
    act(() => showModal({ title: "Changer de compte", message: "Sûr ?", action: () => {} }));
    act(() => screen.getByRole("button", { name: "Alice", hidden: true }).click());
    act(() => void press("Escape"));
    expect(focused()).toBe("Alice");
  });
});
