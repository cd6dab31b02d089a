#pragma once

#include <string>

namespace vv {

// The opener's script for the application's page, injected at document start after the bridge so
// that its click listener comes before any the page adds. A left click, neither Alt nor Meta
// held and not cancelled yet, on a link to another origin (http, https, mailto, tel) that targets
// "_blank" or is made with Ctrl or Shift held cancels the web view's own action and asks the
// opener's `open_url` to open the address instead. Every other click stays with the page.
std::string link_click_script();

}  // namespace vv
