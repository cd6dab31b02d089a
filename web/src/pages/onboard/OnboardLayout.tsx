// Placeholder layout of the sign-in half; the sign-in pages replace it.
import { AnimatedOutlet } from "../../components/chrome/AnimatedOutlet";
import { DragRegion } from "../../components/chrome/DragRegion";
import { TitleBar } from "../../components/chrome/TitleBar";

export function OnboardLayout() {
  return (
    <div className="relative h-full w-full bg-[url(/images/bg.png)] bg-cover bg-center">
      <div className="absolute inset-0 bg-black/60" />
      <DragRegion />
      <TitleBar className="absolute top-0 right-0" />
      <div className="relative flex h-full items-center justify-center">
        <AnimatedOutlet
          initial={{ x: 128, opacity: 0 }}
          animate={{ x: 0, opacity: 1 }}
          exit={{ x: -128, opacity: 0 }}
          transition={{ type: "spring", damping: 30, stiffness: 200 }}
        />
      </div>
    </div>
  );
}
