import { describe, expect, it } from "vitest";
import { choicesAfterToggle, resolveOptionalMods } from "./optionalMods";
import type { ServerEntry } from "../../stores/remoteConfigTypes";
import type { OptionalModChoice } from "../../stores/options";

const server = (profile: string, optionalMods?: ServerEntry["minecraft"]["optionalMods"]) =>
  ({ profile, ip: "h", port: 1, minecraft: { version: "1.21.3", loader: { type: "fabric", version: "1" }, exclude: [], optionalMods } }) as ServerEntry;

const survie = server("survie", [
  { fileName: "a.jar", name: "A", default: true },
  { fileName: "b.jar", name: "B", default: false },
  { fileName: "c.jar", name: "C" },
]);

const choice = (fileName: string, enabled: boolean, profile = "survie"): OptionalModChoice => ({ fileName, enabled, profile });

describe("resolveOptionalMods", () => {
  it.each([
    ["defaults without choices", [], [true, false, undefined]],
    ["the choice of this server only", [choice("a.jar", false, "creatif"), choice("b.jar", true)], [true, true, undefined]],
    ["the first matching choice", [choice("a.jar", false), choice("a.jar", true)], [false, false, undefined]],
    ["stored choices that are no list", "garbage" as unknown as OptionalModChoice[], [true, false, undefined]],
  ])("%s", (_, choices, enabled) => {
    expect(resolveOptionalMods(survie, choices).map((mod) => mod.enabled)).toEqual(enabled);
  });

  it.each([
    ["no server", undefined],
    ["no optionalMods", server("creatif")],
    ["no minecraft", { profile: "x" } as ServerEntry],
  ])("is empty with %s", (_, entry) => expect(resolveOptionalMods(entry, [])).toEqual([]));

  it("leaves the configuration's own mod objects as they are", () => {
    resolveOptionalMods(survie, [choice("b.jar", true)]);
    expect(survie.minecraft.optionalMods![1]).toEqual({ fileName: "b.jar", name: "B", default: false });
  });
});

describe("choicesAfterToggle", () => {
  it("stores this server's mods in order with the one flipped, then the other servers' choices; stale ones go", () => {
    const stored = [choice("x.jar", true, "creatif"), choice("gone.jar", true), choice("y.jar", false, "aventure")];
    const mods = resolveOptionalMods(survie, stored);
    expect(choicesAfterToggle(survie, mods, mods[2], stored)).toEqual([
      choice("a.jar", true),
      choice("b.jar", false),
      choice("c.jar", true),
      choice("x.jar", true, "creatif"),
      choice("y.jar", false, "aventure"),
    ]);
  });
});
