// What a server entry shows when a field is missing or empty.
import type { ServerEntry } from "../../stores/remoteConfigTypes";

export const DEFAULT_ICON = "/images/logo.png";
export const UNNAMED_SERVER = "Serveur sans nom";
export const PLACEHOLDER_DESCRIPTION =
  "Lorem ipsum dolor sit amet, consectetur adipiscing elit. Suspendisse varius enim in eros elementum tristique.";

const orElse = (value: unknown, fallback: string) => (typeof value === "string" && value !== "" ? value : fallback);

export const serverIcon = (server: ServerEntry) => orElse(server.icon, DEFAULT_ICON);
export const serverTitle = (server: ServerEntry) => orElse(server.title, UNNAMED_SERVER);
export const serverDescription = (server: ServerEntry) => orElse(server.description, PLACEHOLDER_DESCRIPTION);
