import type { AnyRouter } from "@tanstack/react-router";
import cloneDeep from "lodash/cloneDeep";

interface StillStore<T> {
  get(): T;
  subscribe(listener: () => void): { unsubscribe(): void };
}

// A store that keeps a deep copy of its value as it is now and never notifies.
const still = <T>(value: T): StillStore<T> => {
  const kept = cloneDeep(value);
  return { get: () => kept, subscribe: () => ({ unsubscribe() {} }) };
};

/**
 * The router as it is now, for a page that leaves: its state stores are replaced by ones that
 * keep a deep copy of their present values and never notify; everything else (its history, its
 * methods, its routes) is the live router's. Throws what the copy throws.
 */
export function frozenRouter(router: AnyRouter): AnyRouter {
  const live = router.stores;
  const byRoute = new Map([...live.byRoute].map(([routeId, store]) => [routeId, still(store.get())]));
  const gone = still(undefined);
  const stores = {
    ...live,
    status: still(live.status.get()),
    location: still(live.location.get()),
    resolvedLocation: still(live.resolvedLocation.get()),
    ids: still(live.ids.get()),
    matches: still(live.matches.get()),
    __store: still(live.__store.get()),
    byRoute,
    getMatchStore: (routeId: string) => byRoute.get(routeId) ?? gone,
    // The links' own views of the stores: the live router's would read (and keep) these.
    _linkScopes: {},
  };
  return Object.create(router, { stores: { value: stores } }) as AnyRouter;
}
