import { useEffect, useId, useLayoutEffect, useRef } from "react";
import { ModalStore } from "../../stores/modal";
import { clearLoading } from "../../stores/loading";
import { dragRegionProps } from "../../platform/dragRegion";
import { useDialog } from "./useDialog";

export const DIALOG_TEXTS = {
  cancel: "Cancel",
  done: "Done",
};

const button = "flex-1 cursor-pointer rounded-lg px-5 py-0.5 transition duration-200 ease-smooth hover:saturate-150";

const BACKGROUND = "linear-gradient(rgb(0 0 0 / 0.4), rgb(0 0 0 / 0.4)), url(/images/bg.png)";

function selectAll(event: React.MouseEvent<HTMLElement>) {
  const selection = window.getSelection();
  selection?.selectAllChildren(event.currentTarget);
}

export function ModalDialog() {
  const { status, title, message, action, force, bg, clear } = ModalStore();
  const done = useRef<HTMLButtonElement>(null);
  const layer = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const dismiss = () => !force && clear();
  const refocus = useDialog(layer, status, { initialFocus: done, onEscape: dismiss });
  // A second dialog shown over the first replaces its buttons.
  useEffect(() => {
    if (status) refocus();
  }, [status, title, message, action, force, refocus]);

  // An open dialog never shares the window with the loading overlay.
  useLayoutEffect(() => {
    if (status) clearLoading();
  });

  if (!status) return null;

  const confirm = async () => {
    if (action) await action();
    clear();
  };

  return (
    <div
      {...dragRegionProps}
      ref={layer}
      tabIndex={-1}
      data-testid="modal-backdrop"
      onClick={dismiss}
      className="fixed inset-0 z-100 outline-none flex items-center justify-center bg-black/40 bg-cover bg-center"
      style={bg ? { backgroundImage: BACKGROUND } : undefined}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onClick={(event) => event.stopPropagation()}
        className="flex w-[16rem] flex-col rounded-lg bg-body/60 p-4 shadow-[0_20px_25px_rgb(0_0_0/0.2),0_8px_10px_rgb(0_0_0/0.2)] backdrop-blur-[40px]"
      >
        <h2 id={titleId} className="mt-1 text-center text-base font-bold">{title}</h2>
        <p className="text-center text-xs font-light select-text" onClick={selectAll}>
          {message}
        </p>
        <div className="mt-4 flex justify-end gap-2">
          {action && !force && (
            <button type="button" className={`${button} bg-white/6`} onClick={clear}>
              {DIALOG_TEXTS.cancel}
            </button>
          )}
          {action && (
            <button type="button" ref={done} className={`${button} bg-primary`} onClick={() => void confirm()}>
              {DIALOG_TEXTS.done}
            </button>
          )}
          {!action && !force && (
            <button type="button" ref={done} className={`${button} bg-primary`} onClick={clear}>
              {DIALOG_TEXTS.done}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
