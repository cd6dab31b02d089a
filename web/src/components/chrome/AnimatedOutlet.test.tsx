import { act, render, screen, waitFor } from "@testing-library/react";
import {
  RouterProvider,
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
  RouterContextProvider,
  useRouter,
} from "@tanstack/react-router";
import { describe, expect, it, vi } from "vitest";
import { AnimatedOutlet } from "./AnimatedOutlet";
import { frozenRouter } from "./frozenRouter";

function setUp() {
  const root = createRootRoute({ component: () => <Outlet /> });
  const layout = createRoute({
    getParentRoute: () => root,
    path: "/flow",
    component: () => <AnimatedOutlet data-testid="animated" initial={{ opacity: 0 }} animate={{ opacity: 1 }} exit={{ opacity: 0 }} />,
  });
  const first = createRoute({ getParentRoute: () => layout, path: "/", component: () => <p>first page</p> });
  const second = createRoute({ getParentRoute: () => layout, path: "/second", component: () => <p>second page</p> });
  const router = createRouter({
    routeTree: root.addChildren([layout.addChildren([first, second])]),
    history: createMemoryHistory({ initialEntries: ["/flow"] }),
  });
  render(<RouterProvider router={router} />);
  return router;
}

describe("AnimatedOutlet", () => {
  it("renders the child page inside its animated container, and the next one after the change", async () => {
    const error = vi.spyOn(console, "error");
    const router = setUp();
    expect(await screen.findByText("first page")).toBeInTheDocument();
    expect(screen.getByTestId("animated")).toContainElement(screen.getByText("first page"));
    act(() => void router.navigate({ to: "/flow/second" as never }));
    expect(await screen.findByText("second page", {}, { timeout: 3000 })).toBeInTheDocument();
    expect(screen.queryByText("first page")).toBeNull();
    expect(error.mock.calls.filter(([message]) => String(message).startsWith("cloneDeep failed"))).toEqual([]);
  });

  it("keeps showing the leaving page until its exit has ended, while the router is already on the next", async () => {
    const router = setUp();
    await screen.findByText("first page");
    act(() => void router.navigate({ to: "/flow/second" as never }));
    await waitFor(() => expect(router.state.resolvedLocation?.pathname).toBe("/flow/second"));
    expect(screen.getByTestId("animated")).toContainElement(screen.getByText("first page"));
    expect(screen.queryByText("second page")).toBeNull();
    expect(await screen.findByText("second page", {}, { timeout: 3000 })).toBeInTheDocument();
    expect(screen.queryByText("first page")).toBeNull();
  });

  it("copies only the router's state: the page below reads the live router's methods and history", async () => {
    const router = setUp();
    await screen.findByText("first page");
    let seen: ReturnType<typeof useRouter> | undefined;
    function Reader() {
      seen = useRouter();
      return null;
    }
    render(
      <RouterContextProvider router={frozenRouter(router)}>
        <Reader />
      </RouterContextProvider>,
    );
    expect(seen!.history).toBe(router.history);
    expect(seen!.navigate).toBe(router.navigate);
    expect(seen!.state.location.pathname).toBe("/flow");
    act(() => void seen!.navigate({ to: "/flow/second" as never }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/flow/second"));
    expect(seen!.state.location.pathname).toBe("/flow");
  });
});
