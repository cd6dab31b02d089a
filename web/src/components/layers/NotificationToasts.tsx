import { useEffect } from "react";
import { AnimatePresence, motion } from "framer-motion";
import { NotificationStore } from "../../stores/notification";

export const TOAST_LIFETIME = 3000;
const spring = { type: "spring", damping: 30, stiffness: 200 } as const;

export function NotificationToasts() {
  const { notis, remove } = NotificationStore();

  // Each change of the list restarts the countdown of the oldest toast.
  useEffect(() => {
    const timer = setInterval(remove, TOAST_LIFETIME);
    return () => clearInterval(timer);
  }, [notis, remove]);

  return (
    <div className="pointer-events-none fixed top-0 left-1/2 z-900 flex w-[440px] -translate-x-1/2 flex-col gap-2 py-12">
      <AnimatePresence mode="popLayout">
        {[...notis].reverse().map((noti) => (
          <motion.div
            key={noti.id}
            layout
            initial={{ y: -100, scale: 1.1, opacity: 0 }}
            animate={{ y: 0, scale: 1, opacity: 1 }}
            exit={{ y: 100, scale: 0.9, opacity: 0 }}
            transition={spring}
            className="rounded-xl bg-body/60 px-6 py-2 text-center text-sm font-medium text-white backdrop-blur-[40px]"
          >
            {noti.text}
          </motion.div>
        ))}
      </AnimatePresence>
    </div>
  );
}
