import { REGISTER_URL } from "../../lib/websiteApi";

export const ONBOARD_HEADER_TEXTS = {
  title: "VovivereVU",
  noAccount: "Vous n'avez pas de compte?",
};

/** The title, the sign-up link (opened in the system browser) and the logo. */
export function OnboardHeader({ signUpText }: { signUpText: string }) {
  return (
    <div className="flex items-center justify-between gap-4">
      <div className="flex flex-col">
        <h1 className="text-3xl font-extrabold">{ONBOARD_HEADER_TEXTS.title}</h1>
        <p className="text-sm font-light text-white/50">
          {ONBOARD_HEADER_TEXTS.noAccount}{" "}
          <a href={REGISTER_URL} target="_blank" rel="noreferrer" className="text-primary hover:underline">
            {signUpText}
          </a>
        </p>
      </div>
      <img src="/images/logo.png" alt="" draggable={false} className="size-20" />
    </div>
  );
}
