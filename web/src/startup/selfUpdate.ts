import * as updater from "../platform/updater";
import * as process from "../platform/process";
import * as log from "../platform/log";
import { LoadingStore, setLoading } from "../stores/loading";

/** Installs a newer release when one is offered; resolves with whether the program is restarting. */
export async function selfUpdate(): Promise<boolean> {
  void log.info("Checking updates");
  const update = await updater.check();
  if (!update) return false;

  void log.info(`found update ${update.version} from ${update.date} with notes ${update.body}`);
  let total: number | undefined;
  let downloaded = 0;
  await updater.downloadAndInstall(update, (event) => {
    switch (event.event) {
      case "Started":
        total = event.data.contentLength ?? undefined;
        setLoading("Mise à jour", "Téléchargement de la mise à jour...");
        break;
      case "Progress":
        downloaded += event.data.chunkLength;
        LoadingStore.setState({ currentProgress: downloaded, maxProgress: total ?? 0 });
        break;
      case "Finished":
        break;
    }
  });
  await process.restart();
  return true;
}
