/// <reference types="vitest" />
import { defineConfig } from "vite";
import tailwindcss from "@tailwindcss/vite";

const env = (name: string, fallback: string) => JSON.stringify(process.env[name] || fallback);

export default defineConfig({
  plugins: [tailwindcss()],
  define: {
    LAUNCHER_URL: env("VOVIVEREVU_LAUNCHER_URL", "https://launcher.brinmoor.fr/www"),
    API_URL: env("VOVIVEREVU_API_URL", "https://brinmoor.fr/api"),
    DISCORD_CLIENT_ID: env("VOVIVEREVU_DISCORD_CLIENT_ID", "1212876553440403517"),
    MAKER_URL: env("VOVIVEREVU_MAKER_URL", "https://haldrex.fr"),
  },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    sourcemap: false,
    assetsInlineLimit: 0,
    modulePreload: false,
    rollupOptions: {
      output: { inlineDynamicImports: true },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["tests/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}", "tests/**/*.test.{ts,tsx}"],
    restoreMocks: true,
  },
});
