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
    HEADER_FACE_SERVICE_URL: env("VOVIVEREVU_HEADER_FACE_SERVICE_URL", "https://visage.surgeplay.com"),
    ACCOUNT_FACE_SERVICE_URL: env("VOVIVEREVU_ACCOUNT_FACE_SERVICE_URL", "https://api.mineatar.io"),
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
