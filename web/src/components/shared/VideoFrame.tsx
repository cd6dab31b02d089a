import { memo, useState } from "react";
import { embeddableFrameSource } from "../../lib/externalAddress";

interface VideoFrameProps {
  source?: string;
  onFinish?: () => void;
}

/** An embedded video page that fades in once loaded. Only https pages of other sites load. */
export const VideoFrame = memo(function VideoFrame({ source, onFinish }: VideoFrameProps) {
  const [loaded, setLoaded] = useState(false);
  const src = embeddableFrameSource(source) ?? "about:blank";
  return (
    <iframe
      src={src}
      title=""
      allow="encrypted-media; picture-in-picture"
      sandbox="allow-scripts allow-same-origin allow-presentation"
      onLoad={() => {
        setLoaded(true);
        onFinish?.();
      }}
      className={`h-full w-full transition duration-500 ease-in-out ${loaded ? "" : "pointer-events-none scale-90 opacity-0 blur-[40px]"}`}
    />
  );
});
