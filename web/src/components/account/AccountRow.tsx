import { AuthStore, type Account } from "../../stores/auth";
import { showModal } from "../../stores/modal";
import { toConsole } from "../../lib/toConsole";
import { FaceImage } from "./FaceImage";
import { BinIcon } from "./icons";

export const ACCOUNT_ROW_TEXTS = {
  switch: "Changer",
  remove: "Supprimer",
};

export const switchDialog = (username: string) => ({
  title: "Changer de compte",
  message: `Êtes-vous sûr de vouloir changer de compte pour ${username} ?`,
});

export const removeDialog = (username: string) => ({
  title: "Supprimer le compte",
  message: `Êtes-vous sûr de vouloir supprimer le compte ${username} ?`,
});

/** One account of the menu: its face with a status dot, its name, "Changer" and the bin. */
export function AccountRow({ account, current }: { account: Account; current: boolean }) {
  const confirmSwitch = () =>
    showModal({ ...switchDialog(account.username), action: () => void AuthStore.getState().switch(account).catch(toConsole) });
  const confirmRemove = () =>
    showModal({ ...removeDialog(account.username), action: () => void AuthStore.getState().logout(account).catch(toConsole) });

  return (
    <div data-testid="account-row" className="flex items-center gap-2">
      <div className="relative shrink-0">
        <FaceImage username={account.username} fallback="account" placeholder className="h-8 rounded" />
        <span
          data-testid="status-dot"
          data-current={current}
          className={`absolute -top-1.5 -right-1.5 flex size-4 items-center justify-center rounded-full ${
            current ? "bg-green-500/40" : "bg-red-500/40"
          }`}
        >
          <span className={`size-2 rounded-full ${current ? "bg-green-500" : "bg-red-500"}`} />
        </span>
      </div>
      <span className="text-xl font-medium text-white">{account.username}</span>
      <div className="ml-auto flex items-center gap-1">
        {!current && (
          <button type="button" onClick={confirmSwitch} className="rounded-lg px-2 py-1 transition-colors hover:bg-white/5">
            {ACCOUNT_ROW_TEXTS.switch}
          </button>
        )}
        <button
          type="button"
          aria-label={ACCOUNT_ROW_TEXTS.remove}
          onClick={confirmRemove}
          className="flex size-8 items-center justify-center rounded-lg transition-colors hover:bg-white/5"
        >
          <BinIcon className="size-5" />
        </button>
      </div>
    </div>
  );
}
