import { memo, useEffect, useRef, useState } from "react";
import { embeddableFrameSource } from "../../lib/externalAddress";
import { useDocumentVisible } from "../../lib/useDocumentVisible";

const SANDBOX_FLAGS = ["allow-scripts", "allow-same-origin", "allow-presentation"];

export const VIDEO_FRAME_TITLE = "Vidéo du serveur";

/** The flags this web view knows: it logs an error for any other. A list that cannot tell keeps the flag. */
export function knownSandboxFlags(flags: readonly string[], sandbox: DOMTokenList = document.createElement("iframe").sandbox): string {
  const known = (flag: string) => {
    try {
      return sandbox.supports(flag);
    } catch {
      return true;
    }
  };
  return flags.filter(known).join(" ");
}

let sandboxFlags: string | undefined;

interface VideoFrameProps {
  source?: string;
  onFinish?: () => void;
}

/**
 * An embedded video page that fades in once loaded. Only https pages of other sites load, and
 * only while the page is shown: a hidden window plays no video.
 */
export const VideoFrame = memo(function VideoFrame({ source, onFinish }: VideoFrameProps) {
  const [loaded, setLoaded] = useState(false);
  const visible = useDocumentVisible();
  const src = (visible && embeddableFrameSource(source)) || "about:blank";
  const frame = useRef<HTMLIFrameElement>(null);
  const finish = () => {
    setLoaded(true);
    onFinish?.();
  };
  // WebKit loads an empty frame as it is inserted, before the page listens for its load.
  useEffect(() => {
    if (src === "about:blank" && frame.current?.contentDocument?.readyState === "complete") finish();
  }, [src]);
  return (
    <iframe
      ref={frame}
      src={src}
      title={VIDEO_FRAME_TITLE}
      allow="encrypted-media; picture-in-picture"
      sandbox={(sandboxFlags ??= knownSandboxFlags(SANDBOX_FLAGS))}
      onLoad={finish}
      className={`h-full w-full transition duration-500 ease-in-out ${loaded ? "" : "pointer-events-none scale-90 opacity-0 blur-[40px]"}`}
    />
  );
});
