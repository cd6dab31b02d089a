/*
 * Turns single WebDriver calls into steps that put up with a page still loading, moving or
 * re-rendering. Waiting steps share one pattern: ask the page, return on success, otherwise sleep
 * 100 ms and ask again until a deadline, keeping the latest script error for the message. Clicking
 * and typing look their element up again on each try, since a reference dies with its element.
 * Keys and points go out as WebDriver input actions, tried once. The session is borrowed and has
 * to outlive the driver.
 */
#include "window/support/page_driver.hpp"

#include <algorithm>
#include <fstream>
#include <thread>

#include "window/support/program.hpp"

namespace vv::test {
namespace {

// The key under which WebDriver's JSON carries an element's reference.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// Visible text with blanks squeezed, so that texts of neighbouring blocks stay apart.
constexpr const char* kVisibleText = R"js(
  const visibleText = (element) => (element.innerText || element.textContent || "").replace(/\s+/g, " ").trim();
)js";

}  // namespace

std::expected<json, std::string> PageDriver::wait_until(const std::string& expression, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  std::string last = "never true";
  while (std::chrono::steady_clock::now() < deadline) {
    auto value = session_.execute("return (" + expression + ");");
    // JavaScript's truthiness applied to the JSON answer: null, false, 0 and "" keep waiting,
    // while an empty array or object ends the wait.
    if (value && !value->is_null() && *value != false && *value != 0 && *value != "") return value;
    // An expression that throws, say on an element not there yet, is retried like a false one; its
    // error only ends up in the message.
    if (!value) last = value.error();
    std::this_thread::sleep_for(100ms);
  }
  return std::unexpected("waited in vain for " + expression + " (" + last + ")");
}

std::expected<void, std::string> PageDriver::wait_until_still(std::chrono::milliseconds within) {
  // Scripted animations change the elements' styles frame by frame, the others are the page's
  // running animations; those that never end (a spinner) do not count.
  const std::string look = R"js(
    const ending = (animation) => animation.effect?.getComputedTiming().endTime !== Infinity;
    if (document.getAnimations().some((animation) => animation.playState === "running" && ending(animation))) return null;
    return [...document.querySelectorAll("body *")].map((element) => {
      const box = element.getBoundingClientRect();
      return [box.x, box.y, box.width, box.height, getComputedStyle(element).opacity].join(" ");
    }).join(";");
  )js";
  const auto deadline = std::chrono::steady_clock::now() + within;
  json last;
  while (std::chrono::steady_clock::now() < deadline) {
    auto seen = session_.execute(look);
    // `last` starts as null and a null look is excluded, so the first look can never match.
    if (seen && !seen->is_null() && *seen == last) return {};
    // A failed look or a running animation resets the memory, so two equal looks must follow each
    // other: null, A, B, B succeeds at the fourth.
    last = seen ? *seen : json();
    std::this_thread::sleep_for(100ms);
  }
  return std::unexpected("the page kept moving");
}

std::expected<std::string, std::string> PageDriver::find_with_text(const std::string& css, const std::string& text,
                                                                   std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  std::string last = "no such element";
  while (std::chrono::steady_clock::now() < deadline) {
    auto found = session_.execute(std::string(kVisibleText) + R"js(
      const [css, text] = arguments;
      return [...document.querySelectorAll(css)].find((element) => visibleText(element).includes(text)) ?? null;
    )js",
                                  json::array({css, text}));
    if (found && found->is_object() && found->contains(kElementKey)) return (*found)[kElementKey].get<std::string>();
    if (!found) last = found.error();
    std::this_thread::sleep_for(100ms);
  }
  return std::unexpected("no element " + css + " with the text \"" + text + "\" (" + last + ")");
}

std::expected<void, std::string> PageDriver::click(const std::string& css, const std::string& text,
                                                   std::chrono::milliseconds within) {
  // Pages move in and out and re-render: an element found a moment ago can be gone or still
  // moving, so each try finds it again.
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    // Each try gets only what is left of the total: after 15 of 20 seconds, 5 remain. The floor of
    // 100 ms keeps the limit positive when the deadline has just passed.
    const auto left = std::max<std::chrono::milliseconds>(
        100ms, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    auto element = text.empty() ? session_.find_element(css, left) : find_with_text(css, text, left);
    // The search has already waited for all the time left, so its failure is final; only a failed
    // click is tried again.
    if (!element) return std::unexpected(element.error());
    auto clicked = session_.click(*element);
    if (clicked || std::chrono::steady_clock::now() >= deadline) return clicked;
    std::this_thread::sleep_for(100ms);
  }
}

std::expected<void, std::string> PageDriver::click_at(int x, int y) {
  // One mouse with three steps: a jump to the point, measured from the viewport's corner, then the
  // main button down and up.
  const json actions = {
      {"actions",
       {{{"type", "pointer"},
         {"id", "mouse"},
         {"parameters", {{"pointerType", "mouse"}}},
         {"actions",
          {{{"type", "pointerMove"}, {"duration", 0}, {"origin", "viewport"}, {"x", x}, {"y", y}},
           {{"type", "pointerDown"}, {"button", 0}},
           {{"type", "pointerUp"}, {"button", 0}}}}}}}};
  // The DELETE that follows releases the input state. Its outcome is ignored, as the click has
  // been made by then.
  auto done = session_.command("POST", "/actions", actions);
  if (!done) return std::unexpected(done.error());
  (void)session_.command("DELETE", "/actions");
  return {};
}

std::expected<void, std::string> PageDriver::press(const std::string& key, bool shift) {
  constexpr const char* kShift = "\uE008";
  json steps = json::array();
  // Shift encloses the key: Shift down, key down, key up, Shift up. Without it only the middle two
  // are sent.
  if (shift) steps.push_back({{"type", "keyDown"}, {"value", kShift}});
  steps.push_back({{"type", "keyDown"}, {"value", key}});
  steps.push_back({{"type", "keyUp"}, {"value", key}});
  if (shift) steps.push_back({{"type", "keyUp"}, {"value", kShift}});
  const json actions = {{"actions", {{{"type", "key"}, {"id", "keyboard"}, {"actions", steps}}}}};
  auto done = session_.command("POST", "/actions", actions);
  if (!done) return std::unexpected(done.error());
  (void)session_.command("DELETE", "/actions");
  return {};
}

std::string PageDriver::focused_name() {
  // An empty label or placeholder falls through to the next choice, and the tag name comes last.
  auto name = session_.execute(R"js(
    const element = document.activeElement;
    if (!element || element === document.body) return "(body)";
    return (element.getAttribute("aria-label") || element.getAttribute("placeholder") || element.textContent || element.tagName).trim();
  )js");
  // A failed script gives an empty string, which differs from the "(body)" of a page without
  // focus.
  return name && name->is_string() ? name->get<std::string>() : std::string();
}

std::expected<void, std::string> PageDriver::type(const std::string& css, const std::string& text) {
  // A field behind a layer that holds the keyboard (the start-up's overlay) cannot take the
  // focus until the layer has gone: each try finds the field again.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    auto element = session_.find_element(css);
    if (!element) return std::unexpected(element.error());
    auto typed = session_.command("POST", "/element/" + *element + "/value", {{"text", text}});
    if (typed) return {};
    // Only an element that cannot take input yet is worth another try; other errors return at
    // once.
    if (typed.error().find("not interactable") == std::string::npos || std::chrono::steady_clock::now() >= deadline)
      return std::unexpected(typed.error());
    std::this_thread::sleep_for(100ms);
  }
}

std::string PageDriver::text() {
  auto value = session_.execute(std::string(kVisibleText) + "return visibleText(document.body);");
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::expected<std::filesystem::path, std::string> PageDriver::screenshot(const std::string& name) {
  const std::filesystem::path file = test_output_dir() / (name + ".png");
  // A picture left by an earlier run would otherwise pass the existence check below, even if no
  // new one was made.
  std::filesystem::remove(file);
  // The window as X shows it; WebDriver's picture of an idle page can wait for a paint that
  // never comes. The window is found by its title (the end-to-end tests run alone).
  const std::string info = command_output({"/usr/bin/xwininfo", "-name", "VovivereVU Launcher"});
  const std::string marker = "Window id: ";
  if (const auto at = info.find(marker); at != std::string::npos) {
    // The id runs from the marker to the next blank: `Window id: 0x3a00007 "..."` gives 0x3a00007.
    const std::string id = info.substr(at + marker.size(), info.find(' ', at + marker.size()) - at - marker.size());
    (void)command_output({"/usr/bin/import", "-window", id, file.string()});
    // A missing or empty file means the window's picture failed, and WebDriver's own is taken
    // instead.
    if (std::filesystem::exists(file) && std::filesystem::file_size(file) > 0) return file;
  }
  auto picture = session_.screenshot();
  if (!picture) return std::unexpected(picture.error());
  // The temporary stream closes at the end of this statement, so the file is written out before
  // its path is returned.
  std::ofstream(file, std::ios::binary) << *picture;
  return file;
}

}  // namespace vv::test
