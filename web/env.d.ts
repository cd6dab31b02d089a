// Build-time constants, replaced by the bundler (see vite.config.ts).
declare const LAUNCHER_URL: string;
declare const API_URL: string;
declare const DISCORD_CLIENT_ID: string;
// Public avatar services giving the fall-back face: the header's, and the account lists'.
declare const HEADER_FACE_SERVICE_URL: string;
declare const ACCOUNT_FACE_SERVICE_URL: string;
// The maker's site, the footer's link.
declare const MAKER_URL: string;
