import { useEffect } from "react";
import { Outlet, useRouter } from "@tanstack/react-router";
import type { Unlisten } from "../../bridge";
import * as log from "../../platform/log";
import { AuthStore, type Account } from "../../stores/auth";
import { runStartupSequence } from "../../startup/runStartupSequence";

const BLOCKED_WITH_CTRL = new Set(["KeyQ", "KeyP", "KeyF"]);

export function blockShortcutKeys(event: KeyboardEvent) {
  if ((event.ctrlKey && BLOCKED_WITH_CTRL.has(event.code)) || event.code === "F5") event.preventDefault();
}

export function preventContextMenu(event: Event) {
  event.preventDefault();
}

export function blockModifierClick(event: MouseEvent) {
  if (event.ctrlKey || event.altKey) event.preventDefault();
}

/** Keeps the user on the home half with a current account and on the sign-in half without one. */
function redirectFor(user: Account | undefined, address: string, navigate: (to: string) => void) {
  if (user) {
    if (!address.includes("/home")) navigate("/home");
  } else if (!address.includes("/onboard")) {
    navigate("/onboard");
  }
}

export function RootComponent() {
  const router = useRouter();

  useEffect(() => {
    const navigate = (to: string) => router.navigate({ to });
    const address = () => router.latestLocation.href;
    let eventUnsubscribers: Unlisten[] | undefined;
    let mounted = true;
    // Subscriptions that arrive after the root has gone end at once.
    const keepUnsubscribers = (unsubscribers: Unlisten[]) => {
      if (mounted) eventUnsubscribers = unsubscribers;
      else unsubscribers.forEach((unsubscribe) => unsubscribe());
    };

    // Subscribed synchronously, so the redirect comes before a caller's own navigation.
    redirectFor(AuthStore.getState().user, address(), navigate);
    const unsubscribeAuth = AuthStore.subscribe((state, previous) => {
      if (state.user !== previous.user) redirectFor(state.user, address(), navigate);
    });

    void log.info("Mounting root component");
    void runStartupSequence({ navigate, address, keepUnsubscribers });
    window.addEventListener("keydown", blockShortcutKeys);
    window.addEventListener("contextmenu", preventContextMenu);
    window.addEventListener("click", blockModifierClick);

    return () => {
      mounted = false;
      eventUnsubscribers?.forEach((unsubscribe) => unsubscribe());
      unsubscribeAuth();
      window.removeEventListener("keydown", blockShortcutKeys);
      window.removeEventListener("contextmenu", preventContextMenu);
      window.removeEventListener("click", blockModifierClick);
    };
  }, [router]);

  return (
    <div className="h-full w-full">
      <Outlet />
    </div>
  );
}
