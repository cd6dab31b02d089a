import { useCallback, useState } from "react";
import { AnimatePresence, motion } from "framer-motion";
import { OptionsStore } from "../../stores/options";
import { RemoteConfigStore, serversOf } from "../../stores/remoteConfig";
import { LaunchStateStore } from "../../stores/launchState";
import type { ServerEntry } from "../../stores/remoteConfigTypes";
import { ServerBar } from "../../components/server/ServerBar";
import { ServerCard } from "../../components/server/ServerCard";
import { OptionalModsModal } from "../../components/server/OptionalModsModal";
import { resolveOptionalMods, toggleOptionalMod } from "../../components/server/optionalMods";
import { selectedServerOf, storeSelection } from "../../components/server/selection";
import { launchGame } from "../../components/server/launchRequest";
import { NewsCarousel } from "../../components/news/NewsCarousel";

const hidden = { opacity: 0, scale: 0.9, filter: "blur(12px)" };
const shown = { opacity: 1, scale: 1, filter: "blur(0px)" };

/** The server list, the selected server's card and video, its optional mods and the news. */
export function ServerPage() {
  const config = RemoteConfigStore((state) => state.config);
  const options = OptionsStore();
  const disabled = LaunchStateStore((state) => state.disabled);
  const [modsOpen, setModsOpen] = useState(false);
  const [videoLoading, setVideoLoading] = useState(true);

  const servers = serversOf(config);
  const selected = selectedServerOf(servers, options.selectedServer);
  const mods = resolveOptionalMods(selected, options.optionalMods);

  const selectServer = (server: ServerEntry) => {
    storeSelection(server);
    // The server already selected keeps its frame, which has nothing new to load.
    if (server.profile !== selected?.profile) setVideoLoading(true);
  };
  const onVideoLoaded = useCallback(() => setVideoLoading(false), []);

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2">
      <ServerBar servers={servers} selected={selected} onSelect={selectServer} />
      <div className="relative min-h-0 flex-1 p-8">
        {/* A card enters when the selection changes; shown with the page, it is there at once, as
            the rest of the page is: the web view kept memory for the entrance at every visit. */}
        <AnimatePresence mode="wait" initial={false}>
          {selected && (
            <motion.div
              key={selected.title ?? ""}
              className="h-full w-full"
              initial={hidden}
              animate={shown}
              exit={hidden}
              transition={{ type: "spring", stiffness: 400, damping: 40 }}
            >
              <ServerCard
                server={selected}
                disabled={disabled}
                videoLoading={videoLoading}
                onVideoLoaded={onVideoLoaded}
                onLaunch={() => void launchGame(selected)}
                onOpenMods={() => setModsOpen(true)}
              />
            </motion.div>
          )}
        </AnimatePresence>
      </div>
      <section className="h-64 shrink-0 p-4">
        <NewsCarousel />
      </section>
      <OptionalModsModal
        show={modsOpen}
        close={() => setModsOpen(false)}
        mods={mods}
        onToggle={(mod) => toggleOptionalMod(selected, mod)}
      />
    </div>
  );
}
