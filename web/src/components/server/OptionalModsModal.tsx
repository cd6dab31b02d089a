import { useId, useRef } from "react";
import { AnimatePresence, motion } from "framer-motion";
import type { RemoteOptionalMod } from "../../stores/remoteConfigTypes";
import { textOf } from "../../lib/textOf";
import { Toggle } from "../shared/Toggle";
import { CircularArrow } from "../shared/icons";
import { ShapesIcon } from "./icons";
import { useDialog } from "../layers/useDialog";

export const MODS_TEXTS = {
  title: "Mods Optionnels",
  empty: "Aucun mod trouvé",
  refresh: "Actualiser",
};

interface OptionalModsModalProps {
  show: boolean;
  close(): void;
  mods: RemoteOptionalMod[];
  onToggle(mod: RemoteOptionalMod): void;
}

/** The name a mod is shown under: its first ".ignored" removed. */
export const modLabel = (name: unknown) => textOf(name).replace(".ignored", "");

function ModRow({ mod, shade, onToggle }: { mod: RemoteOptionalMod; shade: 0 | 1; onToggle(): void }) {
  const on = mod.enabled === true;
  const rowShade = shade === 0 ? "bg-white/5" : "bg-white/10";
  const otherShade = shade === 0 ? "bg-white/10!" : "bg-white/5!";
  return (
    <li className={`flex items-center gap-3 rounded-lg p-2 ${rowShade}`}>
      <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-white/5">
        <ShapesIcon
          className={`h-5 w-5 text-primary transition duration-300 ${on ? "" : "scale-85 mix-blend-luminosity"}`}
        />
      </span>
      <span className="min-w-0 flex-1 truncate">{modLabel(mod.name)}</span>
      <Toggle value={on} onChange={onToggle} label={modLabel(mod.name)} className={on ? "" : otherShade} />
    </li>
  );
}

/** The selected server's optional mods with a switch each. */
export function OptionalModsModal({ show, close, mods, onToggle }: OptionalModsModalProps) {
  const layer = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useDialog(layer, show, { onEscape: close });
  return (
    <AnimatePresence>
      {show && (
        <motion.div
          ref={layer}
          tabIndex={-1}
          data-testid="mods-backdrop"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={{ duration: 0.3 }}
          onClick={close}
          className="fixed inset-0 z-50 flex items-center justify-center outline-none backdrop-blur"
        >
          <div
            role="dialog"
            aria-modal="true"
            aria-labelledby={titleId}
            onClick={(event) => event.stopPropagation()}
            className="flex max-h-[36rem] min-h-[12rem] w-[44rem] flex-col gap-4 rounded-xl bg-body p-4 text-white shadow-2xl shadow-black/60"
          >
            <div className="flex items-center justify-between">
              <h2 id={titleId} className="text-lg font-bold">{MODS_TEXTS.title}</h2>
              <button type="button" aria-label={MODS_TEXTS.refresh} className="rounded-md p-1 text-white/60 hover:text-white">
                <CircularArrow strokeWidth="2" className="h-4 w-4" />
              </button>
            </div>
            <ul className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto">
              {mods.length === 0 ? (
                <li className="text-white/60">{MODS_TEXTS.empty}</li>
              ) : (
                mods.map((mod, index) => (
                  <ModRow key={`${mod.fileName}-${index}`} mod={mod} shade={index % 2 === 0 ? 0 : 1} onToggle={() => onToggle(mod)} />
                ))
              )}
            </ul>
          </div>
        </motion.div>
      )}
    </AnimatePresence>
  );
}
