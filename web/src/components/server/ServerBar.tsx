import type { ServerEntry } from "../../stores/remoteConfigTypes";
import { RemotePicture } from "../shared/RemotePicture";
import { DragScroll } from "../shared/DragScroll";
import { serverIcon, serverTitle } from "./serverTexts";

interface ServerBarProps {
  servers: ServerEntry[];
  selected?: ServerEntry;
  onSelect(server: ServerEntry): void;
}

/** One button per server, in the configuration's order; a click selects it. */
export function ServerBar({ servers, selected, onSelect }: ServerBarProps) {
  return (
    <div className="h-12 w-full shrink-0 rounded-xl bg-body/80 p-1 backdrop-blur-[40px]">
      <DragScroll rootClass="h-full">
        <div className="hidden-scroll flex h-full gap-1 overflow-x-auto [scrollbar-width:none]">
          {servers.map((server, index) => {
            const active = server === selected;
            return (
              <button
                type="button"
                key={`${server.profile}-${index}`}
                title={serverTitle(server)}
                aria-pressed={active}
                onClick={() => onSelect(server)}
                className={`flex h-full w-56 shrink-0 items-center gap-2 rounded-lg pr-2 text-left transition duration-200 ease-smooth ${
                  active ? "bg-white/5 text-white" : "opacity-40 mix-blend-luminosity"
                }`}
              >
                <RemotePicture src={serverIcon(server)} className="aspect-square h-full rounded-lg object-cover" />
                <span className="truncate font-medium whitespace-nowrap">{serverTitle(server)}</span>
              </button>
            );
          })}
        </div>
      </DragScroll>
    </div>
  );
}
