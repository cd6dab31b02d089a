import { memo, useEffect, useRef, useState } from "react";
import { embeddableFrameSource } from "../../lib/externalAddress";
import { useDocumentVisible } from "../../lib/useDocumentVisible";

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
      title=""
      allow="encrypted-media; picture-in-picture"
      sandbox="allow-scripts allow-same-origin allow-presentation"
      onLoad={finish}
      className={`h-full w-full transition duration-500 ease-in-out ${loaded ? "" : "pointer-events-none scale-90 opacity-0 blur-[40px]"}`}
    />
  );
});
