// Placeholder; the sign-in pages replace it.
export function LoginPage() {
  return <img src="/images/logo.png" alt="" className="h-32 w-32" />;
}
