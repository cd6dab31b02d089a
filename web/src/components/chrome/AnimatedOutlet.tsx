import { useRef } from "react";
import { AnimatePresence, motion, useIsPresent, type HTMLMotionProps } from "framer-motion";
import { Outlet, RouterContextProvider, useMatch, useMatches, useRouter, type AnyRouter } from "@tanstack/react-router";
import { frozenRouter } from "./frozenRouter";

/** The outlet of a layout route, animating the change of its child page. */
export function AnimatedOutlet(props: HTMLMotionProps<"div">) {
  const { key: _key, ...motionProps } = props as HTMLMotionProps<"div"> & { key?: unknown };
  const matches = useMatches();
  const ownId = useMatch({ strict: false, select: (match) => match.id });
  const child = matches[matches.findIndex((match) => match.id === ownId) + 1];

  const router = useRouter();
  const present = useIsPresent();
  const kept = useRef<AnyRouter>(router);
  if (present) {
    // A leaving page keeps the router as it last saw it: a still copy of its state.
    try {
      kept.current = frozenRouter(router);
    } catch (failure) {
      console.error("cloneDeep failed, falling back to original routerContext", failure);
      kept.current = router;
    }
  }

  return (
    <AnimatePresence mode="wait">
      <motion.div key={child?.pathname} {...motionProps}>
        <RouterContextProvider router={kept.current}>
          <Outlet />
        </RouterContextProvider>
      </motion.div>
    </AnimatePresence>
  );
}
