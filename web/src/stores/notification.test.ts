import { beforeEach, describe, expect, it } from "vitest";
import { NotificationStore, notify } from "./notification";
import { notified as texts } from "../../tests/notified";

describe("NotificationStore", () => {
  beforeEach(() => NotificationStore.setState({ notis: [] }));

  it("keeps one notification per text, oldest first, and drops the oldest on remove", () => {
    notify("a");
    notify("b");
    notify("a");
    expect(texts()).toEqual(["a", "b"]);
    NotificationStore.getState().remove();
    expect(texts()).toEqual(["b"]);
    notify("a");
    expect(texts()).toEqual(["b", "a"]);
  });

  it("signals no change for a repeated text, and always on remove", () => {
    notify("a");
    let changes = 0;
    const unsubscribe = NotificationStore.subscribe(() => changes++);
    notify("a");
    expect(changes).toBe(0);
    NotificationStore.getState().remove();
    NotificationStore.getState().remove();
    expect(changes).toBe(2);
    unsubscribe();
  });

  it("gives each notification a short random id", () => {
    notify("a");
    notify("b");
    const [first, second] = NotificationStore.getState().notis;
    expect(first.id).toMatch(/^[0-9a-z]{1,9}$/);
    expect(first.id).not.toBe(second.id);
  });
});
