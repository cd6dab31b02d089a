import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { RouterProvider, createMemoryHistory, createRootRoute, createRoute, createRouter, Outlet } from "@tanstack/react-router";
import { HomeLayout } from "./HomeLayout";
import { crumbsOf } from "./breadcrumbs";
import { PlatformStore } from "../../stores/platform";
import { signIn, startPage } from "../../../tests/pageTestKit";

function renderAt(path: string) {
  const root = createRootRoute({ component: Outlet });
  const home = createRoute({ getParentRoute: () => root, path: "/home", component: HomeLayout });
  const page = (path: string, text: string) => createRoute({ getParentRoute: () => home, path, component: () => <p>{text}</p> });
  const tree = root.addChildren([home.addChildren([page("/", "server page"), page("/settings", "settings page"), page("/news", "news page")])]);
  const router = createRouter({ routeTree: tree, history: createMemoryHistory({ initialEntries: [path] }) });
  render(<RouterProvider router={router} />);
}

// The skin dialog's viewer draws with WebGL, which the test DOM lacks.
vi.mock("skinview3d", () => ({
  SkinViewer: class {
    loadSkin() {
      return Promise.resolve();
    }
    dispose() {}
  },
}));

// The router restores the scroll position, which the test DOM lacks.
window.scrollTo = (() => {}) as typeof window.scrollTo;

const crumbs = () => within(screen.getByRole("navigation", { name: "breadcrumb" }));

describe("crumbsOf", () => {
  it.each([
    ["/", []],
    ["/home", [{ to: "/home", label: "Accueil" }]],
    ["/home/", [{ to: "/home", label: "Accueil" }]],
    ["/home/settings", [{ to: "/home", label: "Accueil" }, { to: "/home/settings", label: "Paramètres" }]],
    ["/home/news", [{ to: "/home", label: "Accueil" }, { to: "/home/news", label: "News" }]],
    ["/home/constructor", [{ to: "/home", label: "Accueil" }, { to: "/home/constructor", label: "Constructor" }]],
  ])("%s", (path, expected) => expect(crumbsOf(path)).toEqual(expected));
});

describe("HomeLayout", () => {
  it("shows the breadcrumb of the page and follows the section links", async () => {
    await startPage();
    renderAt("/home");
    await screen.findByText("server page");
    expect(crumbs().getAllByRole("link").map((link) => [link.textContent, link.getAttribute("href")])).toEqual([["Accueil", "/home"]]);

    fireEvent.click(screen.getByRole("link", { name: "Paramètres" }));
    await screen.findByText("settings page");
    expect(crumbs().getAllByRole("link").map((link) => [link.textContent, link.getAttribute("href")])).toEqual([
      ["Accueil", "/home"],
      ["Paramètres", "/home/settings"],
    ]);
    expect(screen.getByRole("navigation", { name: "breadcrumb" })).toHaveTextContent("Accueil/Paramètres");

    fireEvent.click(crumbs().getByRole("link", { name: "Accueil" }));
    await screen.findByText("server page");
  });

  it("steps back and forward through the history", async () => {
    await startPage();
    renderAt("/home");
    await screen.findByText("server page");
    fireEvent.click(screen.getByRole("link", { name: "Paramètres" }));
    await screen.findByText("settings page");
    fireEvent.click(screen.getByRole("button", { name: "Retour" }));
    await screen.findByText("server page");
    fireEvent.click(screen.getByRole("button", { name: "Avancer" }));
    await screen.findByText("settings page");
  });

  it.each([
    ["linux", ["header-own", "header-navigation"], true],
    ["macos", ["header-navigation", "header-own"], false],
  ])("places the header's groups for %s", async (platform, order, mirrored) => {
    await startPage();
    PlatformStore.setState({ platform });
    renderAt("/home/settings");
    await screen.findByText("settings page");
    const header = screen.getByRole("banner");
    expect([...header.children].map((child) => child.getAttribute("data-testid"))).toEqual(order);
    expect(screen.getByTestId("header-navigation").classList.contains("flex-row-reverse")).toBe(mirrored);
  });

  it("opens the skin dialog from the account menu over everything, and a click beside it closes it", async () => {
    await startPage();
    // The dialog fetches the player's skin from the website; no test reaches it.
    const fetched = vi.spyOn(globalThis, "fetch").mockResolvedValue(new Response(null, { status: 404 }));
    signIn("Alex");
    renderAt("/home");
    await screen.findByText("server page");
    fireEvent.click(within(screen.getByRole("banner")).getByRole("button", { name: /Alex/ }));
    fireEvent.click(await screen.findByRole("button", { name: "Changer de skin" }));
    const layer = await screen.findByTestId("skin-layer");
    expect(layer.className).toMatch(/fixed inset-0 z-50/);
    await waitFor(() => expect(fetched).toHaveBeenCalled());

    fireEvent.click(layer.firstElementChild!);
    expect(screen.getByTestId("skin-layer")).toBeInTheDocument();
    fireEvent.click(layer);
    await waitFor(() => expect(screen.queryByTestId("skin-layer")).not.toBeInTheDocument());
  });

  it("shows the version and the maker's link in the footer", async () => {
    await startPage();
    renderAt("/home");
    await screen.findByText("server page");
    const footer = screen.getByRole("contentinfo");
    expect(footer).toHaveTextContent("VovivereVU • Non affilié à Mojang Studios");
    expect(footer).toHaveTextContent("version 1.0.0");
    const maker = within(footer).getByRole("link", { name: "Haldrex" });
    expect(maker).toHaveAttribute("href", MAKER_URL);
    expect(maker).toHaveAttribute("target", "_blank");
    await waitFor(() => expect(footer).toHaveTextContent("powered by Haldrex"));
  });
});
