#pragma once

#include <chrono>
#include <expected>
#include <string>

#include <gtest/gtest.h>

#include "window/support/webdriver.hpp"

namespace vv::test {

// Driving the page as a person would, through one WebDriver session: find what is shown, click
// it, type into it. Every wait polls until its time is up.
// A step's outcome for gtest's assertions, with the failure's text.
template <class T>
::testing::AssertionResult succeeded(const std::expected<T, std::string>& outcome) {
  if (outcome) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << outcome.error();
}

// WebDriver's key values.
inline constexpr const char* kTab = "\uE004";
inline constexpr const char* kEnter = "\uE007";
inline constexpr const char* kEscape = "\uE00C";
inline constexpr const char* kSpace = "\uE00D";
inline constexpr const char* kArrowRight = "\uE014";

class PageDriver {
 public:
  explicit PageDriver(WebDriverSession& session) : session_(session) {}

  // Waits until `expression` (a JavaScript expression) is truthy; its value.
  std::expected<json, std::string> wait_until(const std::string& expression, std::chrono::milliseconds within = 20s);
  // Waits until nothing on the page moves: no animation runs, and the place and opacity of every
  // element stay the same between two looks.
  std::expected<void, std::string> wait_until_still(std::chrono::milliseconds within = 20s);
  // The first element matching `css` whose visible text, with blanks squeezed, holds `text`.
  std::expected<std::string, std::string> find_with_text(const std::string& css, const std::string& text,
                                                         std::chrono::milliseconds within = 20s);
  // Clicks the element (found as above, or by `css` alone when `text` is empty).
  std::expected<void, std::string> click(const std::string& css, const std::string& text = {},
                                         std::chrono::milliseconds within = 20s);
  // Clicks the point (x, y) of the window's content, in CSS pixels.
  std::expected<void, std::string> click_at(int x, int y);
  // Presses and releases one key (a WebDriver key value: "\uE004" is Tab), with Shift held
  // when `shift`, on whatever has the focus.
  std::expected<void, std::string> press(const std::string& key, bool shift = false);
  // What the focused element is called: its aria-label, placeholder or text; "(body)" for none.
  std::string focused_name();
  // Types `text` into the element matching `css`, once it can take the focus.
  std::expected<void, std::string> type(const std::string& css, const std::string& text);
  // The whole page's visible text, blanks squeezed.
  std::string text();
  // Saves a picture of the page as <test output dir>/<name>.png; the file's path.
  std::expected<std::filesystem::path, std::string> screenshot(const std::string& name);

 private:
  WebDriverSession& session_;
};

}  // namespace vv::test
