#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "window/support/page_driver.hpp"

namespace vv::test {

// The home pages' actions that the memory checks repeat: each does one thing a player does,
// then waits for its visible result and for the page's animations to end.
struct PageAction {
  std::string name;  // news, pages, switch, menu
  std::string what;
  // Brings the page where the action starts.
  std::function<std::expected<void, std::string>(PageDriver&)> prepare;
  std::function<std::expected<void, std::string>(PageDriver&)> once;
};

const std::vector<PageAction>& page_actions();
// The driving alone: what a news turn reads of the page and waits for, without its click.
const PageAction& reading_only();

// Signs in with the fixture services' account alice@example.org and waits for the server page.
std::expected<void, std::string> sign_in_to_server_page(PageDriver& page);

// `times` repeats of `action`.
std::expected<void, std::string> repeat_action(const PageAction& action, PageDriver& page,
                                               long times);

// Makes the page's script engine collect its garbage: it allocates and drops about a hundred
// megabytes (the page has no call for a collection).
std::expected<void, std::string> press_script_collector(PageDriver& page);

// The anonymous memory (heaps, the script engine's, decoded pictures) of this process's
// descendant web processes, in MB.
double web_process_anonymous_mb();

// Waits until the web processes' anonymous memory holds still (readings a second apart within
// half a megabyte, twice in a row) or `within` has passed; the last reading.
double settled_web_process_mb(std::chrono::milliseconds within);

}  // namespace vv::test
