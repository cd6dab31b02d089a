/// <reference types="vitest" />
import { defineConfig } from "vite";
import tailwindcss from "@tailwindcss/vite";

import { readFileSync } from "node:fs";

// The program's settings file (the JSON given to the native build as VOVIVEREVU_SETTINGS), when
// there is one, supplies the addresses the program and the page share.
const settingsFile = process.env.VOVIVEREVU_SETTINGS;
const settings: Record<string, string> = settingsFile ? JSON.parse(readFileSync(settingsFile, "utf8")) : {};

/** A build-time constant: its environment variable, else the settings file's key, else the default. */
const env = (name: string, fallback: string, settingsKey?: string) =>
  JSON.stringify(process.env[name] || (settingsKey && settings[settingsKey]) || fallback);

export default defineConfig({
  plugins: [tailwindcss()],
  define: {
    LAUNCHER_URL: env("VOVIVEREVU_LAUNCHER_URL", "https://launcher.brinmoor.fr/www", "launcherUrl"),
    API_URL: env("VOVIVEREVU_API_URL", "https://brinmoor.fr/api", "apiUrl"),
    DISCORD_CLIENT_ID: env("VOVIVEREVU_DISCORD_CLIENT_ID", "130487126938451052", "discordClientId"),
    HEADER_FACE_SERVICE_URL: env("VOVIVEREVU_HEADER_FACE_SERVICE_URL", "https://visage.surgeplay.com"),
    ACCOUNT_FACE_SERVICE_URL: env("VOVIVEREVU_ACCOUNT_FACE_SERVICE_URL", "https://api.mineatar.io"),
    // The maker's site behind the footer's link, on the host the program's settings name.
    MAKER_URL: env("VOVIVEREVU_MAKER_URL", `https://${settings.makerHost || "haldrex.fr"}`),
  },
  build: {
    // Each native build folder builds its own copy of the page (VOVIVEREVU_PAGE_OUT_DIR).
    outDir: process.env.VOVIVEREVU_PAGE_OUT_DIR || "../dist",
    emptyOutDir: true,
    sourcemap: false,
    assetsInlineLimit: 0,
    modulePreload: false,
    // What the first screen does not show (the skin viewer's 3-D libraries, the pages that only
    // a player's step leads to) is a script of its own, fetched from the program when first
    // needed. The limit sits above the largest script's size (about 520 kB) to flag a growth.
    chunkSizeWarningLimit: 600,
    rollupOptions: {
      onwarn(warning, warn) {
        // The router's and the animation library's modules begin with "use client", a marker for
        // servers that render React; the bundle is for the browser only, where it means nothing,
        // and the bundler drops it with one warning per module.
        if (warning.code === "MODULE_LEVEL_DIRECTIVE" && warning.message.includes('"use client"')) return;
        warn(warning);
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["tests/reactWarnings.ts", "tests/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}", "tests/**/*.test.{ts,tsx}"],
    restoreMocks: true,
  },
});
