import {
  createRootRoute,
  createRoute,
  createRouter,
  lazyRouteComponent,
  redirect,
  type RouterHistory,
} from "@tanstack/react-router";
import { RootComponent } from "./components/chrome/RootComponent";
import { IndexPage } from "./pages/IndexPage";
import { OnboardLayout } from "./pages/onboard/OnboardLayout";
import { LoginPage } from "./pages/onboard/LoginPage";
import { HomeLayout } from "./pages/home/HomeLayout";
import { ServerPage } from "./pages/home/ServerPage";
import { AuthStore } from "./stores/auth";

// The start-up ends on the server page or, without an account, on the sign-in page: both come
// with the page's script, and so does the window's chrome above the start-up's overlay. The
// pages that only a player's step leads to are scripts of their own: the router fetches one with
// its route, or ahead of it when a link to it is pointed at, and shows it once it is there.
const ConfirmAccountPage = lazyRouteComponent(() => import("./pages/onboard/ConfirmAccountPage"), "ConfirmAccountPage");
const SettingsPage = lazyRouteComponent(() => import("./pages/home/SettingsPage"), "SettingsPage");

export const RootRoute = createRootRoute({ component: RootComponent });

export const IndexRoute = createRoute({ getParentRoute: () => RootRoute, path: "/", component: IndexPage });

export const OnboardRouteRoute = createRoute({ getParentRoute: () => RootRoute, path: "/onboard", component: OnboardLayout });
export const OnboardIndexRoute = createRoute({ getParentRoute: () => OnboardRouteRoute, path: "/", component: LoginPage });
export const OnboardConfirmRoute = createRoute({
  getParentRoute: () => OnboardRouteRoute,
  path: "/confirm",
  component: ConfirmAccountPage,
});

export const HomeRouteRoute = createRoute({
  getParentRoute: () => RootRoute,
  path: "/home",
  component: HomeLayout,
  // The home pages are a current account's: without one the page goes to the sign-in page.
  beforeLoad: () => {
    if (!AuthStore.getState().user) throw redirect({ to: "/onboard" });
  },
});
export const HomeIndexRoute = createRoute({ getParentRoute: () => HomeRouteRoute, path: "/", component: ServerPage });
export const HomeSettingsRoute = createRoute({ getParentRoute: () => HomeRouteRoute, path: "/settings", component: SettingsPage });

export const routeTree = RootRoute.addChildren({
  IndexRoute,
  OnboardRouteRoute: OnboardRouteRoute.addChildren({ OnboardIndexRoute, OnboardConfirmRoute }),
  HomeRouteRoute: HomeRouteRoute.addChildren({ HomeIndexRoute, HomeSettingsRoute }),
});

/** The page's router; the browser's history unless another is given (tests). */
export const createAppRouter = (history?: RouterHistory) => createRouter({ routeTree, defaultPreload: "intent", history });

export const router = createAppRouter();

declare module "@tanstack/react-router" {
  interface Register {
    router: typeof router;
  }
}
