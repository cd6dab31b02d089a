import { beforeEach, describe, expect, it } from "vitest";
import { installMockBridge } from "../../tests/mockBridge";
import { CONFIG_URL } from "../lib/launcherUrls";
import { RemoteConfigStore, serversOf, type RemoteConfig } from "./remoteConfig";

const init = RemoteConfigStore.getState().init;

describe("RemoteConfigStore.init", () => {
  beforeEach(() => RemoteConfigStore.setState({ config: {}, init }));

  it("keeps every top-level key of the document, unknown ones included", async () => {
    const bridge = installMockBridge();
    const document = {
      servers: [{ profile: "a" }],
      website: "https://example.org",
      version: "1.2.0",
      platforms: { "linux-x86_64": { url: "u", signature: "s" } },
      somethingElse: [1, 2],
    };
    bridge.http[CONFIG_URL] = { body: document };
    await RemoteConfigStore.getState().init();
    expect({ ...RemoteConfigStore.getState().config }).toEqual(document);
    expect(bridge.requests.map((request) => [request.method, request.url, request.body])).toEqual([["GET", CONFIG_URL, null]]);
  });

  it("keys named like the store's members or the prototype stay inside the document", async () => {
    const bridge = installMockBridge();
    bridge.http[CONFIG_URL] = { body: '{"init": 1, "config": 2, "__proto__": {"polluted": true}, "servers": []}' };
    await RemoteConfigStore.getState().init();
    const state = RemoteConfigStore.getState();
    expect(state.init).toBe(init);
    expect(state.config.init).toBe(1);
    expect(state.config.config).toBe(2);
    expect(Object.getOwnPropertyDescriptor(state.config, "__proto__")?.value).toEqual({ polluted: true });
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect((state.config as Record<string, unknown>).polluted).toBeUndefined();
  });

  it.each([
    ["status 500", { status: 500, body: {} }, "Could not fetch the data"],
    ["status 404", { status: 404, body: {} }, "Could not fetch the data"],
    ["a body that is not JSON", { status: 200, body: "not json" }, /JSON/],
  ])("fails on %s and leaves the store unchanged", async (_, route, message) => {
    const bridge = installMockBridge();
    bridge.http[CONFIG_URL] = route;
    RemoteConfigStore.setState({ config: { website: "kept" } });
    await expect(RemoteConfigStore.getState().init()).rejects.toThrow(message);
    expect(RemoteConfigStore.getState().config).toEqual({ website: "kept" });
  });

  it("passes on the error of a request that cannot be sent", async () => {
    installMockBridge();
    await expect(RemoteConfigStore.getState().init()).rejects.toBe(`url not allowed on the configured scope: ${CONFIG_URL}`);
  });
});

describe("serversOf", () => {
  it.each([
    [{ servers: [{ profile: "a" }] }, 1],
    [{}, 0],
    [{ servers: null }, 0],
    [{ servers: { profile: "a" } }, 0],
    [{ servers: "a" }, 0],
  ])("%j lists %i servers", (config, count) => {
    expect(serversOf(config as RemoteConfig)).toHaveLength(count);
  });
});
