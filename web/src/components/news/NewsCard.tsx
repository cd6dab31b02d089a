import { useState } from "react";
import type { NewsItem } from "../../stores/news";
import { externalLinkHref } from "../../lib/externalAddress";
import { textOf } from "../../lib/textOf";
import { RemotePicture } from "../shared/RemotePicture";

/** The page's own picture for news whose image cannot be loaded. */
export function missingPictureAddress(location: Location = window.location): string {
  const port = location.port ? `:${location.port}` : "";
  return `${location.protocol}//${location.hostname}${port}/missing.webp`;
}

/** One news item: its picture, title, text and link. */
export function NewsCard({ item }: { item: NewsItem }) {
  const href = externalLinkHref(item.link);
  const image = textOf(item.image);
  const [failedImage, setFailedImage] = useState<string>();
  const picture = failedImage === image ? missingPictureAddress() : image;
  return (
    <article className="group relative flex h-full w-80 shrink-0 snap-end flex-col justify-end overflow-hidden rounded-xl">
      <RemotePicture src={picture} onFail={() => setFailedImage(image)} className="absolute inset-0 h-full w-full object-cover object-center" />
      <div className="absolute inset-0 bg-gradient-to-tr from-black to-transparent" />
      <div className="relative flex min-h-0 flex-col p-4">
        <h3 className="text-lg font-semibold text-white">{textOf(item.title)}</h3>
        <p className="max-h-4 overflow-hidden text-xs leading-4 transition-[max-height] duration-700 group-hover:max-h-[192px] group-hover:overflow-y-auto">
          {textOf(item.lore)}
        </p>
        <a href={href} target="_blank" rel="noreferrer" draggable={false} className="truncate text-xs text-white/60 hover:text-primary">
          {textOf(item.link)}
        </a>
      </div>
    </article>
  );
}
