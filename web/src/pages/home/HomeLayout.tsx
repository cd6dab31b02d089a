// Placeholder layout of the home half; the home layout replaces it.
import { Outlet } from "@tanstack/react-router";
import { DragRegion } from "../../components/chrome/DragRegion";
import { TitleBar } from "../../components/chrome/TitleBar";

export function HomeLayout() {
  return (
    <div className="relative h-full w-full bg-[url(/images/bg.png)] bg-cover bg-center">
      <div className="absolute inset-0 bg-black/60" />
      <DragRegion />
      <TitleBar className="absolute top-0 right-0" />
      <div className="relative h-full">
        <Outlet />
      </div>
    </div>
  );
}
