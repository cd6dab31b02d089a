import { act, render, screen } from "@testing-library/react";
import {
  RouterProvider,
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
} from "@tanstack/react-router";
import { describe, expect, it, vi } from "vitest";
import { AnimatedOutlet } from "./AnimatedOutlet";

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
});
