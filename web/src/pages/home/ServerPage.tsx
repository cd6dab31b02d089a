// Placeholder; the server page replaces it.
export function ServerPage() {
  return null;
}
