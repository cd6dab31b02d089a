import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { SettingsPage } from "./SettingsPage";
import { memoryLabel, memoryRange, wholeGiB } from "./memory";
import { startPage } from "../../../tests/pageTestKit";
import { settle } from "../../../tests/mockBridge";
import { configDocument } from "../../../tests/fixtures";

const slider = () => screen.getByTitle("Quantité de mémoire") as HTMLInputElement;

/** The page once it has the machine's memory. */
async function showSettled() {
  render(<SettingsPage />);
  await screen.findByTitle("Quantité de mémoire");
}

describe("memory", () => {
  it("runs from 1 to 30 units for 17,045,651,456 bytes", () => {
    expect(wholeGiB(17_045_651_456)).toBe(15);
    expect(memoryRange(15)).toEqual({ min: 1, max: 30 });
  });

  it.each([
    [1, "0.5 GB"],
    [4, "2.0 GB"],
    [5, "2.5 GB"],
    [30, "15.0 GB"],
  ])("%i units read %s", (units, label) => expect(memoryLabel(units)).toBe(label));
});

describe("SettingsPage", () => {
  it("shows the slider over the machine's memory once it is known and stores each move", async () => {
    const bridge = await startPage({ stored: { options: { maxMemory: 6 } } });
    render(<SettingsPage />);
    expect(screen.queryByTitle("Quantité de mémoire")).not.toBeInTheDocument();
    await screen.findByTitle("Quantité de mémoire");
    expect([slider().min, slider().max, slider().value]).toEqual(["1", "30", "6"]);
    expect(screen.getByTestId("memory-amount")).toHaveTextContent("3.0 GB");

    fireEvent.change(slider(), { target: { value: "9" } });
    fireEvent.change(slider(), { target: { value: "10" } });
    await waitFor(() => expect(screen.getByTestId("memory-amount")).toHaveTextContent("5.0 GB"));
    expect(bridge.stored.options).toMatchObject({ maxMemory: 10 });
  });

  it("keeps a stored amount above the machine's maximum", async () => {
    await startPage({ stored: { options: { maxMemory: 64 } } });
    render(<SettingsPage />);
    await screen.findByTitle("Quantité de mémoire");
    expect(screen.getByTestId("memory-amount")).toHaveTextContent("32.0 GB");
  });

  it("hides the amount and slider when the memory query fails, and the rest works", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const bridge = await startPage({
      handlers: {
        "sysinfo.memory": () => {
          throw "no memory";
        },
      },
    });
    render(<SettingsPage />);
    await settle();
    expect(screen.queryByTitle("Quantité de mémoire")).not.toBeInTheDocument();
    fireEvent.click(screen.getAllByRole("switch")[0]);
    await waitFor(() => expect(bridge.stored.options).toMatchObject({ fullScreen: true }));
  });

  it("stores the behaviour picked in the drop-down and shows an unknown one as it is", async () => {
    const bridge = await startPage({ stored: { options: { launchBehavior: "explode" } } });
    render(<SettingsPage />);
    fireEvent.click(screen.getByRole("button", { name: "explode" }));
    expect(screen.getAllByRole("button").map((button) => button.textContent)).toEqual(
      expect.arrayContaining(["Fermer", "Garder ouvert", "Minimiser"]),
    );
    fireEvent.click(screen.getByRole("button", { name: "Fermer" }));
    await waitFor(() => expect(bridge.stored.options).toMatchObject({ launchBehavior: "close" }));
    expect(screen.getByRole("button", { name: "Fermer" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Minimiser" })).not.toBeInTheDocument();
  });

  it("shows the Java folder read-only and the about texts", async () => {
    await startPage();
    await showSettled();
    const java = screen.getByRole("textbox", { name: "Emplacement de Java." }) as HTMLInputElement;
    expect(java.value).toBe("/home/user/.data/.brinmoor/runtimes");
    expect(java.readOnly).toBe(true);
    expect(java).toHaveAttribute("spellcheck", "false");
    expect(screen.getByRole("heading", { name: "VovivereVU" })).toBeInTheDocument();
    expect(screen.getByText("Le lanceur de la communauté.")).toBeInTheDocument();
    expect(screen.getByText("Non affilié à Mojang ou Microsoft. Minecraft est une marque déposée de Mojang AB.")).toBeInTheDocument();
  });

  it("switches the presence with the built-in application id and the remote activity", async () => {
    const bridge = await startPage();
    render(<SettingsPage />);
    const discord = screen.getAllByRole("switch")[1];
    expect(discord).toHaveAttribute("aria-checked", "true");

    fireEvent.click(discord);
    await waitFor(() => expect(discord).toHaveAttribute("aria-checked", "false"));
    await settle();
    expect(bridge.stored.options).toMatchObject({ discordRpc: false });
    expect(bridge.commands()).toContain("discord.stop");

    bridge.calls.length = 0;
    fireEvent.click(discord);
    await waitFor(() => expect(bridge.commands()).toContain("discord.set_activity"));
    const start = bridge.calls.find((call) => call.command === "discord.start");
    expect(start?.args).toEqual({ clientId: DISCORD_CLIENT_ID });
    const activity = JSON.parse(bridge.calls.find((call) => call.command === "discord.set_activity")!.args.activity as string);
    expect(activity).toMatchObject({ details: "Prépare sa partie", state: "Dans le launcher" });
    expect(bridge.stored.options).toMatchObject({ discordRpc: true });
  });

  it("keeps the toggle when the presence cannot be started", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await startPage({
      stored: { options: { discordRpc: false } },
      handlers: {
        "discord.start": () => {
          throw "no discord";
        },
      },
    });
    render(<SettingsPage />);
    fireEvent.click(screen.getAllByRole("switch")[1]);
    await waitFor(() => expect(logged).toHaveBeenCalledWith("no discord"));
    expect(screen.getAllByRole("switch")[1]).toHaveAttribute("aria-checked", "true");
  });

  it.each([
    ["the website", "https://community.example.org/contact", "https://community.example.org/contact"],
    ["no website", undefined, null],
    ["a javascript: website", "javascript:alert(1)", null],
  ])("leads both contact links to %s", async (_, website, href) => {
    const config = configDocument();
    config.website = website;
    await startPage({ config });
    await showSettled();
    for (const text of ["Contactez-nous", "Signaler un problème"]) {
      const link = screen.getByText(text);
      expect(link.getAttribute("href")).toBe(href);
      expect(link).toHaveAttribute("target", "_blank");
    }
  });
});
