import { useEffect, useState, type ReactNode } from "react";
import { OptionsStore, type LaunchBehavior } from "../../stores/options";
import { RemoteConfigStore, aboutOf } from "../../stores/remoteConfig";
import { switchDiscordPresence } from "../../stores/presence";
import * as sysinfo from "../../platform/sysinfo";
import { externalLinkHref } from "../../lib/externalAddress";
import { textOf } from "../../lib/textOf";
import { toConsole } from "../../lib/toConsole";
import { Dropdown } from "../../components/shared/Dropdown";
import { RangeSlider } from "../../components/shared/RangeSlider";
import { Toggle } from "../../components/shared/Toggle";
import { memoryLabel, memoryRange, wholeGiB } from "./memory";

export const SETTINGS_TEXTS = {
  launcherHeading: "Paramètres du lanceur",
  behaviorLabel: "Le comportement du lanceur lorsque le jeu démarre",
  gameHeading: "Paramètres initiaux en jeu",
  memoryLabel: "Quantité maximale de mémoire.",
  memoryTitle: "Quantité de mémoire",
  javaLabel: "Emplacement de Java.",
  fullScreenLabel: "Minecraft en plein écran.",
  discordLabel: "Activer/désactiver RPC Discord.",
  aboutHeading: "À propos du lanceur",
  notice: "Non affilié à Mojang ou Microsoft. Minecraft est une marque déposée de Mojang AB.",
  contact: "Contactez-nous",
  report: "Signaler un problème",
};

export const BEHAVIORS: LaunchBehavior[] = ["close", "keep", "minimize"];

const BEHAVIOR_LABELS: Record<string, string> = {
  close: "Fermer",
  keep: "Garder ouvert",
  minimize: "Minimiser",
};

export const behaviorLabel = (value: LaunchBehavior) =>
  Object.hasOwn(BEHAVIOR_LABELS, value) ? BEHAVIOR_LABELS[value] : String(value);

const saving = (promise: Promise<unknown>) => void promise.catch(toConsole);

/** The machine's memory in whole GiB, asked each time the page is shown; undefined until known. */
function useWholeGiB() {
  const [gib, setGib] = useState<number>();
  useEffect(() => {
    let live = true;
    sysinfo
      .memory()
      .then(({ total }) => live && setGib(wholeGiB(total)))
      .catch(toConsole);
    return () => {
      live = false;
    };
  }, []);
  return gib;
}

/** A setting's row: its label, then its control. A label on `oneLine` never wraps. */
function Setting({ label, oneLine = false, children }: { label: string; oneLine?: boolean; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4">
      <span className={`text-sm ${oneLine ? "whitespace-nowrap" : ""}`}>{label}</span>
      {children}
    </div>
  );
}

function Section({ heading, children, className = "" }: { heading?: string; children: ReactNode; className?: string }) {
  return (
    <section className={`flex flex-col gap-4 rounded-xl bg-body/80 p-6 backdrop-blur-[40px] ${className}`}>
      {heading && <h2 className="text-xl font-bold">{heading}</h2>}
      {children}
    </section>
  );
}

/** The launcher's settings, the about texts and the contact links. */
export function SettingsPage() {
  const options = OptionsStore();
  const config = RemoteConfigStore((state) => state.config);
  const gib = useWholeGiB();
  const { set } = options;
  const website = externalLinkHref(config.website);
  const about = aboutOf(config);

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto">
      <div className="flex gap-2">
        <Section heading={SETTINGS_TEXTS.launcherHeading} className="flex-1">
          <Setting label={SETTINGS_TEXTS.behaviorLabel}>
            <Dropdown
              id="launcherBehavior"
              options={BEHAVIORS}
              value={options.launchBehavior}
              displayValue={behaviorLabel}
              onChange={(launchBehavior) => saving(set({ launchBehavior }))}
            />
          </Setting>
          <h3 className="font-semibold">{SETTINGS_TEXTS.gameHeading}</h3>
          {/* The section takes the width of this row: the figure keeps one width, whatever its value. */}
          <Setting label={SETTINGS_TEXTS.memoryLabel} oneLine>
            {gib !== undefined && (
              <div className="flex items-center gap-3">
                <span className="min-w-16 text-right text-sm whitespace-nowrap text-white/70" data-testid="memory-amount">
                  {memoryLabel(options.maxMemory)}
                </span>
                <RangeSlider
                  {...memoryRange(gib)}
                  value={options.maxMemory}
                  title={SETTINGS_TEXTS.memoryTitle}
                  onChange={(maxMemory) => saving(set({ maxMemory }))}
                />
              </div>
            )}
          </Setting>
          <hr />
          <Setting label={SETTINGS_TEXTS.javaLabel}>
            <input
              type="text"
              readOnly
              spellCheck={false}
              tabIndex={-1}
              aria-label={SETTINGS_TEXTS.javaLabel}
              value={options.javaPath}
              className="w-72 rounded-lg bg-dark px-3 py-2 text-sm text-white/70 outline-none select-none"
            />
          </Setting>
          <hr />
          <Setting label={SETTINGS_TEXTS.fullScreenLabel}>
            <Toggle
              value={options.fullScreen}
              label={SETTINGS_TEXTS.fullScreenLabel}
              onChange={(fullScreen) => saving(set({ fullScreen }))}
            />
          </Setting>
          <hr />
          <Setting label={SETTINGS_TEXTS.discordLabel}>
            <Toggle
              value={options.discordRpc}
              label={SETTINGS_TEXTS.discordLabel}
              onChange={(discordRpc) => {
                saving(set({ discordRpc }));
                void switchDiscordPresence(discordRpc).catch(toConsole);
              }}
            />
          </Setting>
        </Section>
        <Section heading={SETTINGS_TEXTS.aboutHeading} className="flex-1">
          <h2 className="text-4xl font-light">{textOf(about?.title)}</h2>
          <p className="text-sm text-white/70">{textOf(about?.description)}</p>
          <hr />
        </Section>
      </div>
      <Section className="items-center text-center">
        <p className="text-sm text-white/70">{SETTINGS_TEXTS.notice}</p>
        <div className="flex gap-4">
          <a href={website} target="_blank" rel="noreferrer" draggable={false} className="font-medium hover:text-primary">
            {SETTINGS_TEXTS.contact}
          </a>
          <a href={website} target="_blank" rel="noreferrer" draggable={false} className="font-medium hover:text-primary">
            {SETTINGS_TEXTS.report}
          </a>
        </div>
      </Section>
    </div>
  );
}
