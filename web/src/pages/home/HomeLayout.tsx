import { useRef, useState } from "react";
import { Outlet } from "@tanstack/react-router";
import { HomeHeader } from "./HomeHeader";
import { HomeFooter } from "./HomeFooter";
import { AccountMenu } from "../../components/account/AccountMenu";
import { SkinModal } from "../../components/skin/SkinModal";
import { useDialog } from "../../components/layers/useDialog";

/** The frame of the home pages: background, header, page area, footer and the skin dialog. */
export function HomeLayout() {
  const [skinDialogOpen, setSkinDialogOpen] = useState(false);
  const skinLayer = useRef<HTMLDivElement>(null);
  useDialog(skinLayer, skinDialogOpen, { onEscape: () => setSkinDialogOpen(false) });
  return (
    <div className="relative h-svh max-h-svh w-full bg-[url(/images/bg.png)] bg-cover bg-center">
      <div className="absolute inset-0 bg-black/60" />
      <div className="relative flex h-full max-h-svh w-full flex-col overflow-hidden bg-black/20 p-1.5">
        <HomeHeader accountMenu={<AccountMenu setSkinModal={setSkinDialogOpen} />} />
        <main className="flex min-h-0 flex-1 flex-col gap-2 py-2">
          <Outlet />
        </main>
        <HomeFooter />
      </div>
      {skinDialogOpen && (
        <div
          ref={skinLayer}
          tabIndex={-1}
          data-testid="skin-layer"
          className="fixed inset-0 z-50 outline-none flex items-center justify-center bg-black/60"
          onClick={(event) => event.target === event.currentTarget && setSkinDialogOpen(false)}
        >
          <SkinModal setSkinModal={setSkinDialogOpen} />
        </div>
      )}
    </div>
  );
}
