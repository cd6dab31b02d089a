import { Link, useNavigate } from "@tanstack/react-router";
import { AuthStore } from "../../stores/auth";
import { toConsole } from "../../lib/toConsole";
import { FaceImage } from "../../components/account/FaceImage";
import { ArrowRightIcon } from "../../components/account/icons";
import { OnboardHeader } from "./OnboardHeader";

export const CONFIRM_TEXTS = {
  signUp: "S'inscrire",
  accountKind: "Compte Brinmoor",
  next: "Continuer",
  notYours: "Ce n'est pas votre compte?",
  cancel: "Annuler",
};

/** Shows the account just signed in, with a way on and a way back. */
export function ConfirmAccountPage() {
  const navigate = useNavigate();
  const user = AuthStore((state) => state.user);

  const cancel = () => {
    if (user) AuthStore.getState().logout(user).catch(toConsole);
    void navigate({ to: "/onboard" });
  };

  return (
    <>
      <OnboardHeader signUpText={CONFIRM_TEXTS.signUp} />
      {user && (
        <div className="mt-1 flex flex-col items-center gap-2 rounded-xl bg-dark p-4">
          <FaceImage username={user.username} fallback="account" className="size-20 rounded-md bg-white/5 p-1.5" />
          <span className="text-2xl font-semibold">{user.username}</span>
          <span className="text-base font-extralight">{CONFIRM_TEXTS.accountKind}</span>
        </div>
      )}
      <Link
        to="/home"
        draggable={false}
        className="mt-1 flex h-8 items-center justify-center gap-1 rounded-lg bg-primary outline-none transition duration-200 ease-smooth hover:saturate-150 focus:outline-none"
      >
        {CONFIRM_TEXTS.next}
        <ArrowRightIcon className="size-4" />
      </Link>
      <p className="text-center text-sm font-light text-white/50">
        {CONFIRM_TEXTS.notYours}{" "}
        <button type="button" onClick={cancel} className="cursor-pointer text-primary hover:underline">
          {CONFIRM_TEXTS.cancel}
        </button>
      </p>
    </>
  );
}
