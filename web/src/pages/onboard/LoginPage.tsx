import { useEffect, useRef, useState, type FormEvent } from "react";
import { useNavigate } from "@tanstack/react-router";
import { AuthStore } from "../../stores/auth";
import { Spinner } from "../../components/shared/Spinner";
import { ArrowRightIcon, EyeIcon } from "../../components/account/icons";
import { OnboardHeader } from "./OnboardHeader";

export const LOGIN_TEXTS = {
  signUp: "Inscrivez-vous",
  usernameLabel: "Nom d'utilisateur",
  usernamePlaceholder: "Entrez votre nom d'utilisateur.",
  passwordLabel: "Mot de passe",
  passwordPlaceholder: "Entrez votre mot de passe.",
  showPassword: "Afficher le mot de passe",
  back: "Retour",
  signIn: "Se connecter",
};

const field =
  "h-8 w-full rounded-lg bg-dark pl-3 text-sm outline-none focus:outline-none select-text";
const button = "flex h-8 items-center justify-center gap-1 rounded-lg transition duration-200 ease-smooth hover:saturate-150";

/**
 * The sign-in form; a successful sign-in ends on the confirmation page. "Retour" leads back to
 * the home pages, which need a current account; the form starts with the e-mail of a current
 * account that has just expired.
 */
export function LoginPage() {
  const navigate = useNavigate();
  const canGoBack = AuthStore((state) => state.user !== undefined);
  const expiredEmail = AuthStore((state) => state.expiredEmail);
  const [showPassword, setShowPassword] = useState(false);
  const [signingIn, setSigningIn] = useState(false);
  const usernameField = useRef<HTMLInputElement>(null);

  // The start-up finds an expired account after the form is shown: an empty field takes its e-mail.
  useEffect(() => {
    const field = usernameField.current;
    if (field && expiredEmail && field.value === "") field.value = expiredEmail;
  }, [expiredEmail]);

  const signIn = async (form: HTMLFormElement) => {
    const fields = new FormData(form);
    setSigningIn(true);
    const signedIn = await AuthStore.getState().login({
      email: String(fields.get("username") ?? ""),
      password: String(fields.get("password") ?? ""),
    });
    setSigningIn(false);
    if (signedIn) await navigate({ to: "/onboard/confirm" });
  };

  const onSubmit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    void signIn(event.currentTarget);
  };

  return (
    <>
      <OnboardHeader signUpText={LOGIN_TEXTS.signUp} />
      <form
        onSubmit={onSubmit}
        className={`flex flex-col gap-1.5 transition duration-700 ease-smooth ${signingIn ? "scale-95 brightness-50" : ""}`}
      >
        <label htmlFor="login-username" className="text-sm font-medium">
          {LOGIN_TEXTS.usernameLabel}
        </label>
        <input
          ref={usernameField}
          id="login-username"
          name="username"
          type="text"
          placeholder={LOGIN_TEXTS.usernamePlaceholder}
          spellCheck={false}
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          className={field}
        />
        <label htmlFor="login-password" className="text-sm font-medium">
          {LOGIN_TEXTS.passwordLabel}
        </label>
        <div className="relative">
          <input
            id="login-password"
            name="password"
            type={showPassword ? "text" : "password"}
            placeholder={LOGIN_TEXTS.passwordPlaceholder}
            spellCheck={false}
            autoComplete="off"
            autoCorrect="off"
            autoCapitalize="off"
            className={`${field} pr-10`}
          />
          <button
            type="button"
            aria-label={LOGIN_TEXTS.showPassword}
            onClick={() => setShowPassword((shown) => !shown)}
            className="absolute top-1/2 right-3 h-5 -translate-y-1/2 text-white opacity-0 transition-opacity duration-300 hover:opacity-100"
          >
            <EyeIcon className="h-5 w-5" />
          </button>
        </div>
        <div className="mt-1.5 flex gap-2">
          {canGoBack && (
            <button type="button" onClick={() => void navigate({ to: "/home" })} className={`${button} bg-dark px-4 hover:bg-primary`}>
              {LOGIN_TEXTS.back}
            </button>
          )}
          <button type="submit" className={`${button} flex-1 bg-primary`}>
            {LOGIN_TEXTS.signIn}
            {signingIn ? <Spinner stroke={4} className="size-[18px]" /> : <ArrowRightIcon className="size-4" />}
          </button>
        </div>
      </form>
    </>
  );
}
