// Placeholder; the settings page replaces it.
export function SettingsPage() {
  return null;
}
