import type { AnyRouter } from "@tanstack/react-router";

/**
 * Loads ahead the pages that the router fetches when first needed: the program serves them from
 * memory at once, where the test's module loader takes its time over a first import.
 */
export async function loadPagesOnDemand(router: AnyRouter): Promise<void> {
  const routes = Object.values(router.routesById as Record<string, { options: { component?: unknown } }>);
  await Promise.all(routes.map((route) => (route.options.component as { preload?: () => Promise<void> } | undefined)?.preload?.()));
}
