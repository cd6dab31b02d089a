import { useState } from "react";
import { DEFAULT_PLAYER, faceUrl } from "../../lib/websiteApi";
import { RemotePicture } from "../shared/RemotePicture";

/** Where a face falls back to once when the website's image fails. */
export const FACE_FALLBACKS = {
  header: `${HEADER_FACE_SERVICE_URL}/face/${DEFAULT_PLAYER}`,
  account: `${ACCOUNT_FACE_SERVICE_URL}/face/${DEFAULT_PLAYER}`,
} as const;

interface FaceImageProps {
  /** The player; the default player's face when absent. */
  username?: string;
  fallback: keyof typeof FACE_FALLBACKS;
  /** Stands an empty 32-px square in the image's place until it is shown. */
  placeholder?: boolean;
  className?: string;
}

function Face({ username, fallback, placeholder = false, className = "" }: FaceImageProps) {
  const [source, setSource] = useState(() => faceUrl(username || DEFAULT_PLAYER));
  const onFail = () => {
    if (source !== FACE_FALLBACKS[fallback]) setSource(FACE_FALLBACKS[fallback]);
  };
  const standIn = placeholder ? <div data-testid="face-placeholder" className="size-8 shrink-0 rounded" /> : undefined;
  return <RemotePicture src={source} onFail={onFail} standIn={standIn} className={className} />;
}

/** A player's face from the website, falling back once to a public avatar service. */
export function FaceImage(props: FaceImageProps) {
  return <Face key={`${props.username}:${props.fallback}`} {...props} />;
}
