import { describe, expect, it, vi } from "vitest";
import { installMockBridge } from "../../tests/mockBridge";
import { requestJson } from "./requestJson";
import { blobToDataUrl } from "./blobToDataUrl";
import { base64ToBytes, bytesToBase64 } from "./base64";
import { fetch } from "../platform/http";
import { springPosition, springTransition } from "./springEasing";

const URL_ = "https://site.test/api/auth/verify";

describe("requestJson", () => {
  it("sends the body as JSON with its content type and returns the parsed answer with its status", async () => {
    const bridge = installMockBridge();
    bridge.http[URL_] = { status: 401, body: { reason: "invalid_credentials" } };
    const { data, request } = await requestJson(URL_, "POST", { access_token: "é€" });
    expect(data).toEqual({ reason: "invalid_credentials" });
    expect(request.status).toBe(401);
    expect(request.ok).toBe(false);
    expect(bridge.requests).toEqual([
      { method: "POST", url: URL_, headers: [["content-type", "application/json"]], body: '{"access_token":"é€"}' },
    ]);
  });

  it.each([
    ["an empty body", ""],
    ["a body that is not JSON", "<html>"],
  ])("leaves data absent for %s and writes the error to the console", async (_, body) => {
    const bridge = installMockBridge();
    bridge.http[URL_] = { status: 200, body };
    const console = vi.spyOn(globalThis.console, "error").mockImplementation(() => {});
    const { data, request } = await requestJson(URL_, "POST", {});
    expect(data).toBeUndefined();
    expect(request.status).toBe(200);
    expect(console).toHaveBeenCalledOnce();
  });

  it("rejects with the plugin's error when the request cannot be sent", async () => {
    installMockBridge();
    await expect(requestJson("https://elsewhere.test/", "POST", {})).rejects.toBe(
      "url not allowed on the configured scope: https://elsewhere.test/",
    );
  });
});

describe("fetch through the back end", () => {
  it("sends forms as multipart bytes with their boundary", async () => {
    const bridge = installMockBridge();
    bridge.http[URL_] = { status: 200, body: "" };
    const form = new FormData();
    form.append("access_token", "token");
    form.append("skin", new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" }), "skin.png");
    await fetch(URL_, { method: "post", body: form });
    const [request] = bridge.requests;
    expect(request.method).toBe("POST");
    const type = request.headers.find(([name]) => name === "content-type")?.[1];
    expect(type).toMatch(/^multipart\/form-data; boundary=/);
    expect(request.body).toContain('name="access_token"');
    expect(request.body).toContain('filename="skin.png"');
  });

  it("reads the body once, as bytes, text, JSON or a blob of its type", async () => {
    const bridge = installMockBridge();
    bridge.http[URL_] = { status: 200, headers: [["Content-Type", "application/json"]], body: '{"a":1}' };
    const answer = await fetch(URL_);
    expect(await answer.json()).toEqual({ a: 1 });
    expect(await answer.text()).toBe('{"a":1}');
    expect((await answer.blob()).type).toBe("application/json");
    expect(bridge.commands().filter((command) => command === "http.fetch_read_body")).toHaveLength(1);
  });

  // The news and configuration stores look only at an error answer's status, the skin upload at
  // every answer's status.
  it.each([200, 404, 500])("leaves no body in the back end for a %i answer whose body is not read", async (status) => {
    const bridge = installMockBridge();
    bridge.http[URL_] = { status, body: "x".repeat(1000) };
    const answer = await fetch(URL_, { method: "POST", body: "{}" });
    expect(answer.status).toBe(status);
    expect(bridge.keptBodies()).toBe(0);
  });
});

describe("base64", () => {
  it("round-trips every byte value and large payloads", () => {
    // Larger than one encoding chunk, so the chunks' seams are crossed.
    const bytes = new Uint8Array(70_000).map((_, i) => (i * 7) % 256);
    const back = base64ToBytes(bytesToBase64(bytes));
    expect(back.length).toBe(bytes.length);
    expect(back.every((byte, i) => byte === bytes[i])).toBe(true);
  });
});

describe("blobToDataUrl", () => {
  it("reads a blob with its media type", async () => {
    const url = await blobToDataUrl(new Blob([new Uint8Array([1, 2, 3])], { type: "image/png" }));
    expect(url).toBe("data:image/png;base64,AQID");
  });
});

describe("springTransition", () => {
  it("draws the switch's spring (stiffness 700, damping 35): from 0 over its end by about 6 % back to 1", () => {
    const { durationMs, easing } = springTransition(700, 35);
    expect(durationMs).toBe(395);
    const points = easing.replace(/^linear\(|\)$/g, "").split(", ").map(Number);
    expect(points[0]).toBe(0);
    expect(points.at(-1)).toBe(1);
    expect(Math.max(...points)).toBeCloseTo(1.063, 2);
    expect(Math.abs(springPosition(700, 35, durationMs / 1000) - 1)).toBeLessThan(0.001);
  });

  it("never overshoots a spring damped beyond critical", () => {
    const { easing } = springTransition(100, 40);
    expect(Math.max(...easing.replace(/^linear\(|\)$/g, "").split(", ").map(Number))).toBeLessThanOrEqual(1);
  });
});
