import { beforeEach, describe, expect, it } from "vitest";
import { installMockBridge, settle, type MockBridge } from "../../tests/mockBridge";
import { loadStorage, resetStorage } from "./storage";
import { DEFAULT_OPTIONS, OptionsStore, OPTION_KEYS } from "./options";

const pristine = OptionsStore.getState();

async function start(stored?: unknown): Promise<MockBridge> {
  const bridge = installMockBridge();
  if (stored !== undefined) bridge.stored.options = stored;
  await loadStorage();
  await OptionsStore.getState().init();
  return bridge;
}

/** A page load: the store starts anew and reads the file again. */
async function reload() {
  OptionsStore.setState(pristine, true);
  await loadStorage();
  await OptionsStore.getState().init();
}

const stateOptions = () => {
  const state = OptionsStore.getState();
  return Object.fromEntries(OPTION_KEYS.map((key) => [key, state[key]]));
};

describe("OptionsStore", () => {
  beforeEach(() => {
    OptionsStore.setState(pristine, true);
    resetStorage();
  });

  it("starts from the defaults without writing them, and works out the folders and version", async () => {
    const bridge = await start();
    expect(stateOptions()).toEqual(DEFAULT_OPTIONS);
    const { appDir, javaPath, version } = OptionsStore.getState();
    expect({ appDir, javaPath, version }).toEqual({
      appDir: "/home/user/.data/.brinmoor",
      javaPath: "/home/user/.data/.brinmoor/runtimes",
      version: "1.0.0",
    });
    expect(bridge.commands()).not.toContain("store.set");
  });

  it.each([
    ["only maxMemory", { maxMemory: 6 }, { ...DEFAULT_OPTIONS, maxMemory: 6 }],
    ["null keys", { launchBehavior: null, fullScreen: true, discordRpc: null }, { ...DEFAULT_OPTIONS, fullScreen: true }],
    ["an unknown behaviour, kept", { launchBehavior: "explode" }, { ...DEFAULT_OPTIONS, launchBehavior: "explode" }],
    ["a value that is no object", "garbage", DEFAULT_OPTIONS],
    ["null", null, DEFAULT_OPTIONS],
    ["choices that are no list", { optionalMods: "garbage" }, DEFAULT_OPTIONS],
    [
      "choices beside entries that are not choices, which are passed over",
      { optionalMods: [null, 7, "a.jar", [], true, { fileName: "a.jar", enabled: 1, profile: "p" }, { fileName: "a.jar", enabled: false, profile: "p" }] },
      { ...DEFAULT_OPTIONS, optionalMods: [{ fileName: "a.jar", enabled: false, profile: "p" }] },
    ],
  ])("fills the missing keys of %s with defaults", async (_, stored, expected) => {
    await start(stored);
    expect(stateOptions()).toEqual(expected);
  });

  it("writes the six keys in order, leaves out an absent selection, and keeps them after a reload", async () => {
    const bridge = await start({ maxMemory: 6, somethingOld: 1 });
    await OptionsStore.getState().set({ fullScreen: true });
    expect(JSON.stringify(bridge.stored.options)).toBe(
      '{"launchBehavior":"minimize","maxMemory":6,"fullScreen":true,"discordRpc":true,"optionalMods":[]}',
    );

    const choices = [{ fileName: "a.jar", enabled: false, profile: "survie" }];
    await OptionsStore.getState().set({ optionalMods: choices, selectedServer: "survie", launchBehavior: "keep" });
    expect(Object.keys(bridge.stored.options as object)).toEqual([...OPTION_KEYS]);

    await reload();
    expect(stateOptions()).toEqual({
      launchBehavior: "keep",
      maxMemory: 6,
      fullScreen: true,
      selectedServer: "survie",
      discordRpc: true,
      optionalMods: choices,
    });
  });

  it("builds each overlapping call on the previous one, and the file gets them in call order", async () => {
    const bridge = await start();
    const written: unknown[] = [];
    const releases: (() => void)[] = [];
    const plainSet = bridge.handlers["store.set"];
    bridge.handlers["store.set"] = (args) =>
      new Promise((resolve) =>
        releases.push(() => {
          written.push(args.value);
          resolve(plainSet(args));
        }),
      );

    const { set } = OptionsStore.getState();
    const calls = [set({ maxMemory: 5 }), set({ maxMemory: 6 }), set({ fullScreen: true }), set({ maxMemory: 7 })];
    for (let i = 0; i < calls.length; i++) {
      await settle();
      releases[i]();
    }
    await Promise.all(calls);

    expect(written.map((value) => [(value as { maxMemory: number }).maxMemory, (value as { fullScreen: boolean }).fullScreen])).toEqual([
      [5, false],
      [6, false],
      [6, true],
      [7, true],
    ]);
    expect(OptionsStore.getState()).toMatchObject({ maxMemory: 7, fullScreen: true });
  });

  it("keeps its options when the file cannot be written, and later calls still go through", async () => {
    const bridge = await start();
    const plainSet = bridge.handlers["store.set"];
    bridge.handlers["store.set"] = () => {
      throw "store write failed";
    };
    await expect(OptionsStore.getState().set({ maxMemory: 9 })).rejects.toBe("store write failed");
    expect(OptionsStore.getState().maxMemory).toBe(4);

    bridge.handlers["store.set"] = plainSet;
    await OptionsStore.getState().set({ fullScreen: true });
    expect(bridge.stored.options).toMatchObject({ maxMemory: 4, fullScreen: true });
  });

  it.each([
    ["the store plugin", "store.get"],
    ["the path plugin", "path.resolve_directory"],
  ])("init fails when %s fails", async (_, command) => {
    const bridge = installMockBridge({
      [command]: () => {
        throw `${command} failed`;
      },
    });
    await loadStorage();
    await expect(OptionsStore.getState().init()).rejects.toBe(`${command} failed`);
    expect(bridge.commands()).toContain(command);
  });
});
