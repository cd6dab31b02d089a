import { AnimatedOutlet } from "../../components/chrome/AnimatedOutlet";
import { DragRegion } from "../../components/chrome/DragRegion";
import { TitleBar } from "../../components/chrome/TitleBar";
import { useIsMacOS } from "../../stores/platform";

// The animated container is the card's only child, so the page's items are spaced inside it.
const pageChange = {
  className: "flex flex-col gap-2",
  initial: { x: 128, opacity: 0 },
  animate: { x: 0, opacity: 1 },
  exit: { x: -128, opacity: 0 },
  transition: { type: "spring", damping: 30, stiffness: 200 },
} as const;

/** The sign-in half: the background picture, the window chrome and a card holding the page. */
export function OnboardLayout() {
  const mac = useIsMacOS();
  return (
    <div className="relative h-svh w-full">
      <div className="absolute inset-0 bg-[url(/images/bg.png)] bg-cover bg-center">
        <div className="absolute inset-0 bg-black/60" />
      </div>
      {/* No layer of its own here: the window buttons rise above the page's dialogs. */}
      <div className="absolute inset-x-0 top-0">
        <DragRegion className="z-10" />
        <TitleBar className={`absolute ${mac ? "top-3 left-3" : "top-0 right-0"}`} />
      </div>
      <div className="relative flex h-svh flex-col items-center justify-center overflow-y-auto bg-black/20">
        <div className="flex min-w-96 flex-col overflow-hidden rounded-xl bg-body/80 p-8 backdrop-blur-[40px]">
          <AnimatedOutlet {...pageChange} />
        </div>
      </div>
    </div>
  );
}
