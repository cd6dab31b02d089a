// Build-time constants, replaced by the bundler (see vite.config.ts).
declare const LAUNCHER_URL: string;
declare const API_URL: string;
declare const DISCORD_CLIENT_ID: string;
declare const MAKER_URL: string;
