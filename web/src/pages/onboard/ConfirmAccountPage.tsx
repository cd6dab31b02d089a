// Placeholder; the sign-in pages replace it.
export function ConfirmAccountPage() {
  return null;
}
