import { useState, type ReactNode, type SyntheticEvent } from "react";
import { fitsPictureLimit } from "../../lib/pictureChecks";

interface RemotePictureProps {
  src: string;
  className?: string;
  /** Shown until the picture is; an empty box with the picture's classes when not given. */
  standIn?: ReactNode;
  /** The picture failed to load or is larger than the page shows. */
  onFail?(): void;
}

/**
 * A picture from outside. It stays out of the layout, so nothing draws or decodes it, until it
 * has loaded and its size (read from its header) is within the limit; a larger picture counts
 * as one that failed to load.
 */
export function RemotePicture({ src, className = "", standIn, onFail }: RemotePictureProps) {
  const [shownSource, setShownSource] = useState<string>();
  const shown = shownSource === src;
  const onLoad = (event: SyntheticEvent<HTMLImageElement>) => {
    const { naturalWidth: width, naturalHeight: height } = event.currentTarget;
    if (fitsPictureLimit({ width, height })) setShownSource(src);
    else onFail?.();
  };
  return (
    <>
      {!shown && (standIn ?? <span className={`block ${className}`} />)}
      <img
        src={src}
        alt=""
        draggable={false}
        onLoad={onLoad}
        onError={() => onFail?.()}
        className={`${shown ? "" : "hidden"} ${className}`}
      />
    </>
  );
}
