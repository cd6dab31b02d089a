import { useEffect, useRef, useState } from "react";
import { AnimatePresence, motion } from "framer-motion";
import { Link } from "@tanstack/react-router";
import { AuthStore } from "../../stores/auth";
import { useIsMacOS } from "../../stores/platform";
import { DEFAULT_PLAYER } from "../../lib/websiteApi";
import { FaceImage } from "./FaceImage";
import { AccountRow } from "./AccountRow";
import { PlusIcon, ShirtIcon } from "./icons";
import { preloadSkinViewer } from "../skin/skinViewerModule";

export const ACCOUNT_MENU_TEXTS = {
  heading: "Comptes",
  add: "Ajouter un compte",
  skin: "Changer de skin",
};

const iconButton = "flex size-8 items-center justify-center rounded-lg transition-colors hover:bg-white/5";

/** The current account in the header, with a dropdown to switch, remove and add accounts. */
export function AccountMenu({ setSkinModal }: { setSkinModal: (open: boolean) => void }) {
  const { user, users } = AuthStore();
  const mac = useIsMacOS();
  const [menuOpen, setMenuOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const dropdown = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!button.current?.contains(target) && !dropdown.current?.contains(target)) setMenuOpen(false);
    };
    // Captured, so clicks that other layers (the dialogs) stop still close the menu.
    document.addEventListener("click", onClick, true);
    return () => document.removeEventListener("click", onClick, true);
  }, []);

  // The open menu shows the skin dialog's button: its viewer is fetched now, to be there when asked.
  useEffect(() => {
    if (menuOpen) preloadSkinViewer();
  }, [menuOpen]);

  const name = user?.username ?? DEFAULT_PLAYER;

  return (
    <div className="relative h-full">
      <motion.button
        ref={button}
        layout
        type="button"
        onClick={() => setMenuOpen((open) => !open)}
        className="flex h-full items-center overflow-hidden rounded-lg px-2 hover:bg-white/5"
      >
        <motion.div
          key={name}
          initial={{ opacity: 0, scale: 0.8 }}
          animate={{ opacity: 1, scale: 1 }}
          transition={{ duration: 0.4 }}
          className="flex h-8 items-center gap-2"
        >
          <FaceImage username={user?.username} fallback="header" placeholder className="h-8 rounded" />
          <span className="text-xl font-medium text-white">{name}</span>
        </motion.div>
      </motion.button>
      <AnimatePresence>
        {menuOpen && (
          <motion.div
            ref={dropdown}
            initial={{ opacity: 0, scale: 0.6 }}
            animate={{ opacity: 1, scale: 1 }}
            exit={{ opacity: 0, scale: 0.6 }}
            transition={{ duration: 0.4, ease: "backInOut" }}
            className={`absolute top-full z-50 mt-2 flex min-h-20 w-max min-w-80 flex-col rounded-xl bg-body p-4 pt-2 ${
              mac ? "right-0 origin-top-right" : "left-0 origin-top-left"
            }`}
          >
            <h3 className="text-center text-xl font-medium">{ACCOUNT_MENU_TEXTS.heading}</h3>
            <div className="mt-2 flex flex-col gap-4">
              {users.map((account) => (
                <AccountRow key={account.email} account={account} current={account.username === user?.username} />
              ))}
              <div className="flex gap-2">
                <Link to="/onboard" aria-label={ACCOUNT_MENU_TEXTS.add} className={iconButton}>
                  <PlusIcon className="size-5" />
                </Link>
                <button type="button" aria-label={ACCOUNT_MENU_TEXTS.skin} onClick={() => setSkinModal(true)} className={iconButton}>
                  <ShirtIcon className="size-5" />
                </button>
              </div>
            </div>
          </motion.div>
        )}
      </AnimatePresence>
    </div>
  );
}
