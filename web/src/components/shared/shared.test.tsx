import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { Toggle } from "./Toggle";
import { RangeSlider, thumbMargin } from "./RangeSlider";
import { Dropdown } from "./Dropdown";
import { DragScroll } from "./DragScroll";
import { VideoFrame, knownSandboxFlags } from "./VideoFrame";
import { Spinner } from "./Spinner";

describe("Toggle", () => {
  it("asks for the opposite value and shows only what its owner passes", () => {
    const onChange = vi.fn();
    const { rerender } = render(<Toggle value={false} onChange={onChange} />);
    const toggle = screen.getByRole("switch");
    fireEvent.click(toggle);
    expect(onChange).toHaveBeenCalledWith(true);
    expect(toggle).toHaveAttribute("aria-checked", "false");
    const knob = toggle.firstElementChild!;
    expect(toggle).toHaveClass("bg-dark");
    expect(knob).toHaveClass("translate-x-0", "mix-blend-luminosity");
    rerender(<Toggle value={true} onChange={onChange} />);
    expect(toggle).toHaveClass("bg-primary");
    expect(knob).toHaveClass("translate-x-4");
    expect(knob).not.toHaveClass("mix-blend-luminosity");
    expect((knob as HTMLElement).style.transition).toMatch(/^translate \d+ms linear\(0, /);
    fireEvent.click(toggle);
    expect(onChange).toHaveBeenLastCalledWith(false);
  });
});

describe("RangeSlider", () => {
  it.each([
    [1, 1, 10, 20, "calc(0% - 0px)"],
    [10, 1, 10, 20, "calc(100% - 20px)"],
    [5.5, 1, 10, 20, "calc(50% - 10px)"],
    [3, 2, 6, 24, "calc(25% - 6px)"],
    [12, 2, 6, 20, "calc(250% - 50px)"],
  ])("value %d in [%d, %d] with a %d-px thumb sits at %s", (value, min, max, width, margin) => {
    expect(thumbMargin(value, min, max, width)).toBe(margin);
  });

  it("shows a move at once, reports it, and follows its owner's value", () => {
    const onChange = vi.fn();
    const { rerender } = render(<RangeSlider min={1} max={16} value={4} onChange={onChange} title="Mémoire" />);
    const input = screen.getByTitle("Mémoire") as HTMLInputElement;
    expect(input).toHaveAttribute("step", "1");
    fireEvent.change(input, { target: { value: "9" } });
    expect(onChange).toHaveBeenCalledWith(9);
    expect(input.value).toBe("9");
    rerender(<RangeSlider min={1} max={16} value={6} onChange={onChange} title="Mémoire" />);
    expect(input.value).toBe("6");
  });

  it("a release anywhere ends the hold, also one before the hold began", () => {
    vi.useFakeTimers();
    const add = vi.spyOn(document, "addEventListener");
    const remove = vi.spyOn(document, "removeEventListener");
    render(<RangeSlider min={0} max={10} value={5} onChange={() => {}} title="t" />);
    fireEvent.mouseDown(screen.getByTitle("t"));
    act(() => vi.advanceTimersByTime(250));
    fireEvent.mouseUp(document.body);
    const listener = add.mock.calls.find(([type]) => type === "mouseup")?.[1];
    expect(remove).toHaveBeenCalledWith("mouseup", listener);
    vi.useRealTimers();
  });
});

describe("Dropdown", () => {
  function Owner({ onChange = () => {} }: { onChange?: (value: string) => void }) {
    const [value, setValue] = useState("minimize");
    return (
      <>
        <Dropdown
          id="behaviour"
          options={["close", "keep", "minimize"]}
          value={value}
          displayValue={(option) => option.toUpperCase()}
          onChange={(option) => {
            onChange(option);
            setValue(option);
          }}
        />
        <p>elsewhere</p>
      </>
    );
  }

  it("opens, lists every option with its label and picks one", async () => {
    const onChange = vi.fn();
    const { container } = render(<Owner onChange={onChange} />);
    expect(container.querySelector(".behaviour")).not.toBeNull();
    fireEvent.click(screen.getByText("MINIMIZE"));
    const options = screen.getAllByTitle(/^(CLOSE|KEEP|MINIMIZE)$/);
    expect(options.map((option) => option.textContent)).toEqual(["CLOSE", "KEEP", "MINIMIZE"]);
    expect(options[2]).toHaveClass("bg-primary");
    fireEvent.click(options[0]);
    expect(onChange).toHaveBeenCalledWith("close");
    await waitFor(() => expect(screen.queryByTitle("KEEP")).toBeNull());
    expect(screen.getByText("CLOSE")).toBeInTheDocument();
  });

  it("a click on its own parts keeps it open; a click elsewhere closes it", async () => {
    render(<Owner />);
    fireEvent.click(screen.getByText("MINIMIZE"));
    fireEvent.click(screen.getByTitle("KEEP").parentElement!);
    expect(screen.getByTitle("KEEP")).toBeInTheDocument();
    fireEvent.click(screen.getByText("elsewhere"));
    await waitFor(() => expect(screen.queryByTitle("KEEP")).toBeNull());
  });

  it("grows with its widest button, up to 360 px", () => {
    const widths = [200, 500];
    for (const width of widths) {
      const spy = vi.spyOn(HTMLElement.prototype, "scrollWidth", "get").mockReturnValue(width);
      const { container, unmount } = render(<Owner />);
      expect((container.querySelector(".behaviour") as HTMLElement).style.width).toBe(`${Math.min(width, 360)}px`);
      unmount();
      spy.mockRestore();
    }
  });
});

describe("DragScroll", () => {
  function setUp() {
    render(
      <DragScroll rootClass="bar">
        <div data-testid="list" style={{ color: "red" }} />
      </DragScroll>,
    );
    const list = screen.getByTestId("list");
    list.scrollLeft = 200;
    return list;
  }

  it.each([
    [-100, 350],
    [100, 50],
    [0, 200],
  ])("dragging %i px scrolls to %i, at 1.5 times the pointer's move", (move, scroll) => {
    const list = setUp();
    fireEvent.mouseDown(list, { clientX: 300 });
    expect(list.style.scrollBehavior).toBe("auto");
    fireEvent.mouseMove(list, { clientX: 300 + move });
    expect(list.scrollLeft).toBe(scroll);
  });

  it.each(["mouseUp", "mouseLeave"] as const)("%s ends the drag", (end) => {
    const list = setUp();
    fireEvent.mouseDown(list, { clientX: 300 });
    fireEvent[end](list);
    expect(list.style.scrollBehavior).toBe("smooth");
    fireEvent.mouseMove(list, { clientX: 100 });
    expect(list.scrollLeft).toBe(200);
  });

  it("gives its child the grab cursor in place of the child's style", () => {
    const list = setUp();
    expect(list.style.cursor).toBe("grab");
    expect(list.style.color).toBe("");
  });
});

describe("VideoFrame", () => {
  it.each([
    ["https://video.example.org/embed/1", "https://video.example.org/embed/1"],
    ["", "about:blank"],
    [undefined, "about:blank"],
    ["javascript:alert(1)", "about:blank"],
    ["http://video.example.org/embed/1", "about:blank"],
  ])("source %s loads %s", async (source, src) => {
    const { container } = render(<VideoFrame source={source} />);
    const frame = container.querySelector("iframe")!;
    expect(frame).toHaveAttribute("src", src);
    // The empty frame shows once it has loaded (jsdom loads no other page).
    if (src === "about:blank") await waitFor(() => expect(frame).not.toHaveClass("opacity-0"));
  });

  it("stays hidden until loaded, then shows for good and reports each load", () => {
    const onFinish = vi.fn();
    const { container, rerender } = render(<VideoFrame source="https://v.example.org/a" onFinish={onFinish} />);
    const frame = container.querySelector("iframe")!;
    expect(frame).toHaveAttribute("sandbox", "allow-scripts allow-same-origin allow-presentation");
    expect(frame).toHaveAttribute("allow", "encrypted-media; picture-in-picture");
    expect(frame).toHaveClass("opacity-0", "pointer-events-none");
    fireEvent.load(frame);
    expect(onFinish).toHaveBeenCalledOnce();
    expect(frame).not.toHaveClass("opacity-0");
    rerender(<VideoFrame source="https://v.example.org/b" onFinish={onFinish} />);
    fireEvent.load(frame);
    expect(onFinish).toHaveBeenCalledTimes(2);
    expect(frame).not.toHaveClass("opacity-0");
  });

  it.each([
    ["knows every flag", () => true, "allow-scripts allow-same-origin allow-presentation"],
    ["does not know allow-presentation", (flag: string) => flag !== "allow-presentation", "allow-scripts allow-same-origin"],
    ["cannot tell", () => { throw new TypeError("no supported tokens"); }, "allow-scripts allow-same-origin allow-presentation"],
  ])("asks for the sandbox flags the web view knows: a web view that %s", (_, supports, flags) => {
    const sandbox = { supports } as unknown as DOMTokenList;
    expect(knownSandboxFlags(["allow-scripts", "allow-same-origin", "allow-presentation"], sandbox)).toBe(flags);
  });

  it("drops its page while the document is hidden and loads it again when shown", () => {
    const state = vi.spyOn(document, "visibilityState", "get").mockReturnValue("visible");
    const { container } = render(<VideoFrame source="https://v.example.org/a" />);
    const frame = container.querySelector("iframe")!;
    fireEvent.load(frame);
    const changeTo = (value: DocumentVisibilityState) => {
      state.mockReturnValue(value);
      act(() => void document.dispatchEvent(new Event("visibilitychange")));
    };
    changeTo("hidden");
    expect(frame).toHaveAttribute("src", "about:blank");
    changeTo("visible");
    expect(frame).toHaveAttribute("src", "https://v.example.org/a");
    expect(frame).not.toHaveClass("opacity-0");
  });
});

describe("Spinner", () => {
  it("draws its arc with the given stroke and passes other props on", () => {
    const { container } = render(<Spinner stroke={4} className="h-5" aria-label="busy" />);
    const svg = container.querySelector("svg")!;
    expect(svg).toHaveClass("h-5");
    expect(svg).toHaveAttribute("aria-label", "busy");
    expect(svg.querySelector("circle")).toHaveAttribute("stroke-width", "4");
    expect(svg.querySelectorAll("animate, animateTransform")).toHaveLength(3);
  });
});
