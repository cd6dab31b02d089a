import { useEffect, useRef, useState, type MouseEvent } from "react";
import type { SkinViewer } from "skinview3d";
import { AuthStore } from "../../stores/auth";
import { skinTextureUrl } from "../../lib/websiteApi";
import { blobToDataUrl } from "../../lib/blobToDataUrl";
import { toConsole } from "../../lib/toConsole";
import * as dialog from "../../platform/dialog";
import { readFile } from "../../platform/fs";
import { Spinner } from "../shared/Spinner";
import { ArrowRightIcon, HandIcon } from "../account/icons";
import { DEFAULT_SKIN } from "../../assets/defaultSkin";
import { cachedSkin, loadSkinDataUrl } from "./playerSkin";
import { loadSkinViewerModule } from "./skinViewerModule";
import { reloadPage } from "../../lib/reloadPage";
import { skinFault, type SkinFault } from "../../lib/pictureChecks";

export const SKIN_TEXTS = {
  dialog: "Skin du joueur",
  chooseFile: "Choisir un fichier",
  hint: "Cliquez ou glissez un fichier pour télécharger.",
  upload: "Changer de Skin",
};

/** Why a picked file is not taken, in the dialog's words. */
export const SKIN_FILE_REFUSALS: Record<SkinFault | "unreadable", string> = {
  unreadable: "Impossible de lire ce fichier.",
  tooLarge: "Ce fichier est trop lourd : un skin fait au plus 1 Mo.",
  notPicture: "Ce fichier n'est pas une image PNG ou JPEG.",
  wrongSize: "Un skin doit mesurer 64 × 64 ou 64 × 32 pixels.",
};

export const SKIN_FILE_FILTERS = [{ name: "Images", extensions: ["png", "jpg", "jpeg"] }];

/**
 * Draws the skin on the canvas while the dialog is open for one user name, once the viewer's
 * script is there. A file picked before that is drawn when the viewer comes.
 */
function useSkinViewer(canvas: React.RefObject<HTMLCanvasElement | null>, username: string | undefined) {
  const viewer = useRef<SkinViewer | undefined>(undefined);
  const picked = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (username === undefined || !canvas.current) return;
    const target = canvas.current;
    let open = true;
    let shown: SkinViewer | undefined;
    const draw = ({ SkinViewer: Viewer }: typeof import("skinview3d")) => {
      if (!open) return;
      const cached = cachedSkin();
      try {
        shown = new Viewer({ canvas: target, width: 256, height: 256, skin: cached ?? DEFAULT_SKIN });
      } catch (failure) {
        // No WebGL: the dialog still uploads, without the preview.
        console.error(failure);
        return;
      }
      viewer.current = shown;
      const viewed = shown;
      if (picked.current) viewed.loadSkin(picked.current).catch(toConsole);
      loadSkinDataUrl(skinTextureUrl(username))
        .then((fetched) => {
          if (fetched && fetched !== cached && open) return viewed.loadSkin(fetched);
        })
        .catch(toConsole);
    };
    // A script that does not load leaves the dialog without the preview; it still uploads.
    loadSkinViewerModule()
      .then(draw)
      .catch((failure: unknown) => console.error(failure));
    return () => {
      open = false;
      viewer.current = undefined;
      picked.current = undefined;
      shown?.dispose();
    };
  }, [canvas, username]);
  /** Shows a picked skin now, or as soon as the viewer is there. */
  const show = async (skin: string) => {
    picked.current = skin;
    await viewer.current?.loadSkin(skin);
  };
  return show;
}

/** The current account's skin in 3-D, and the upload of another one. */
export function SkinModal({ setSkinModal }: { setSkinModal: (open: boolean) => void }) {
  const user = AuthStore((state) => state.user);
  const canvas = useRef<HTMLCanvasElement>(null);
  const showSkin = useSkinViewer(canvas, user?.username);
  const [chosenFile, setChosenFile] = useState<Blob>();
  const [uploading, setUploading] = useState(false);
  const [refusal, setRefusal] = useState<string>();

  /** A picked file that cannot serve as a skin is not taken: the dialog says why. */
  const chooseFile = async () => {
    const path = await dialog.open({ filters: SKIN_FILE_FILTERS, multiple: false, directory: false });
    if (!path) return;
    const bytes = await readFile(path).catch((failure: unknown) => {
      toConsole(failure);
      return undefined;
    });
    const fault = bytes === undefined ? "unreadable" : skinFault(bytes);
    setRefusal(fault && SKIN_FILE_REFUSALS[fault]);
    if (bytes === undefined || fault) return;
    const file = new Blob([bytes], { type: "image/png" });
    setChosenFile(file);
    const preview = await blobToDataUrl(file);
    await showSkin(preview);
  };

  const upload = async () => {
    if (!chosenFile || !user) return;
    setUploading(true);
    try {
      if (await AuthStore.getState().updateSkin(user.access_token ?? "", chosenFile)) {
        setSkinModal(false);
        reloadPage();
        return;
      }
    } catch (failure) {
      toConsole(failure);
    }
    setUploading(false);
  };

  const stop = (event: MouseEvent) => event.stopPropagation();

  const dialogProps = { role: "dialog", "aria-modal": true, "aria-label": SKIN_TEXTS.dialog, onClick: stop } as const;
  if (!user) return <div {...dialogProps} className="rounded-xl bg-body p-2" />;

  return (
    <div {...dialogProps} className="flex flex-col items-center gap-2 rounded-xl bg-body p-2">
      <div className="group relative flex w-full flex-col items-center gap-6 overflow-hidden rounded-md p-10 pb-2 outline outline-transparent hover:outline-primary">
        <button
          type="button"
          aria-label={SKIN_TEXTS.chooseFile}
          onClick={() => void chooseFile().catch(toConsole)}
          className="absolute inset-0 cursor-pointer rounded-md focus-visible:-outline-offset-2 data-focus-ring:-outline-offset-2"
        />
        <div className="pointer-events-none absolute inset-0 rounded-xl bg-primary/10 opacity-0 transition-opacity duration-300 ease-smooth group-hover:opacity-100" />
        <canvas
          ref={canvas}
          data-testid="skin-canvas"
          className="relative size-48! cursor-grab rounded-xl bg-dark transition-transform duration-500 ease-smooth hover:scale-110 active:cursor-grabbing"
        />
        <p className="pointer-events-none relative text-sm">{SKIN_TEXTS.hint}</p>
        {refusal && (
          <p role="alert" className="pointer-events-none relative -mt-4 text-sm text-red-400">
            {refusal}
          </p>
        )}
        <HandIcon className="pointer-events-none absolute right-2 bottom-2 size-6" />
      </div>
      <span className="text-4xl leading-none font-bold">{user.username}</span>
      <button
        type="button"
        onClick={() => void upload()}
        className="mt-1 flex h-8 w-full items-center justify-center gap-1 rounded-lg bg-primary transition duration-200 ease-smooth hover:saturate-150"
      >
        {SKIN_TEXTS.upload}
        {uploading ? <Spinner stroke={4} className="size-[18px]" /> : <ArrowRightIcon className="size-4" />}
      </button>
    </div>
  );
}
