// Pictures from outside are shown only once loaded and measured; a larger one counts as failed.
import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { FACE_FALLBACKS, FaceImage } from "../account/FaceImage";
import { NewsCard, missingPictureAddress } from "../news/NewsCard";
import { ServerBar } from "../server/ServerBar";
import { faceUrl } from "../../lib/websiteApi";
import { pictureLoaded } from "../../../tests/pictures";
import type { ServerEntry } from "../../stores/remoteConfigTypes";
import { RemotePicture } from "./RemotePicture";

const picture = () => document.querySelector("img") as HTMLImageElement;
const isShown = () => !picture().classList.contains("hidden");

describe("RemotePicture", () => {
  it.each([
    [64, 64, true],
    [4096, 4096, true],
    [4097, 16, false],
    [16, 4097, false],
    [20_000, 20_000, false],
  ])("a %ix%i picture is shown: %s", (width, height, shown) => {
    let failed = 0;
    render(<RemotePicture src="https://pictures.example.org/a.png" onFail={() => failed++} className="size-8" />);
    expect(isShown()).toBe(false);
    pictureLoaded(picture(), width, height);
    expect(isShown()).toBe(shown);
    expect(failed).toBe(shown ? 0 : 1);
  });

  it("stays out of the layout until shown, an empty box with its classes in its place", () => {
    const { container } = render(<RemotePicture src="https://pictures.example.org/a.png" className="size-8 rounded" />);
    expect(picture()).toHaveClass("hidden");
    expect(container.querySelector("span")).toHaveClass("size-8", "rounded");
    pictureLoaded(picture(), 8, 8);
    expect(container.querySelector("span")).not.toBeInTheDocument();
  });
});

// A 20000x20000 picture, 1.6 GB once decoded, where each kind of outside picture shows.
describe("a 20000x20000 picture", () => {
  it("as a face: the fallback service's face is asked for, then the placeholder stays", () => {
    render(<FaceImage username="Alice" fallback="header" placeholder />);
    expect(picture().src).toBe(faceUrl("Alice"));
    pictureLoaded(picture(), 20_000, 20_000);
    expect(picture().src).toBe(FACE_FALLBACKS.header);
    expect(isShown()).toBe(false);
    pictureLoaded(picture(), 20_000, 20_000);
    expect(picture().src).toBe(FACE_FALLBACKS.header);
    expect(isShown()).toBe(false);
    expect(document.querySelector("[data-testid=face-placeholder]")).toBeInTheDocument();
  });

  it("as a news picture: the page's own picture shows", () => {
    render(<NewsCard item={{ image: "https://news.example.org/bomb.png", link: "", lore: "", title: "" }} />);
    pictureLoaded(picture(), 20_000, 20_000);
    expect(picture().src).toBe(missingPictureAddress());
    pictureLoaded(picture(), 320, 180);
    expect(isShown()).toBe(true);
  });

  it("as a server icon: no picture shows", () => {
    const server = { icon: "https://launcher.example.org/bomb.png", title: "Survie", profile: "survie" } as ServerEntry;
    render(<ServerBar servers={[server]} selected={server} onSelect={() => {}} />);
    pictureLoaded(picture(), 20_000, 20_000);
    expect(picture().src).toBe("https://launcher.example.org/bomb.png");
    expect(isShown()).toBe(false);
  });
});
