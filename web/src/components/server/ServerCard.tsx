import type { ServerEntry } from "../../stores/remoteConfigTypes";
import { RemotePicture } from "../shared/RemotePicture";
import { VideoFrame } from "../shared/VideoFrame";
import { Spinner } from "../shared/Spinner";
import { GridIcon } from "./icons";
import { textOf } from "../../lib/textOf";
import { serverDescription, serverIcon, serverTitle } from "./serverTexts";

export const LAUNCH_BUTTON = "Lancer";
export const MODS_BUTTON = "Mods optionnels";

interface ServerCardProps {
  server: ServerEntry;
  disabled: boolean;
  videoLoading: boolean;
  onVideoLoaded(): void;
  onLaunch(): void;
  onOpenMods(): void;
}

/** The selected server: its picture, texts, launch and mods buttons, and its video. */
export function ServerCard({ server, disabled, videoLoading, onVideoLoaded, onLaunch, onOpenMods }: ServerCardProps) {
  return (
    <div className="flex h-full w-full items-center gap-8">
      <div className="flex w-[36rem] min-w-[24rem] shrink flex-col gap-3">
        <RemotePicture src={serverIcon(server)} className="h-32 w-fit object-contain" />
        <h1 className="truncate text-4xl font-bold whitespace-nowrap" title={serverTitle(server)}>
          {serverTitle(server)}
        </h1>
        <p className="text-white/70">{serverDescription(server)}</p>
        <div className="flex w-4/5 gap-2">
          <button
            type="button"
            disabled={disabled}
            onClick={onLaunch}
            className="h-10 flex-1 rounded-lg bg-primary font-semibold transition duration-200 ease-smooth hover:saturate-150 disabled:cursor-not-allowed disabled:brightness-50"
          >
            {LAUNCH_BUTTON}
          </button>
          <button
            type="button"
            aria-label={MODS_BUTTON}
            onClick={onOpenMods}
            className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-dark hover:bg-white/10"
          >
            <GridIcon className="h-4 w-4" />
          </button>
        </div>
      </div>
      <div className="relative aspect-video w-1/2 shrink-0 overflow-hidden rounded-xl">
        {videoLoading && (
          <div data-testid="video-spinner" className="absolute inset-0 flex items-center justify-center">
            <Spinner className="h-24 w-auto" />
          </div>
        )}
        <div className="relative h-full w-full">
          <VideoFrame source={textOf(server.videoUrl)} onFinish={onVideoLoaded} />
        </div>
      </div>
    </div>
  );
}
