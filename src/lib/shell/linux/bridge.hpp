#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "lib/shell/invocation.hpp"

namespace vv::gtk {

// The longest call the bridge reads, in characters of its text as the page's script counts them;
// a longer one is refused before it is read. The page's largest call, a skin upload (a picture of
// at most 1 MiB sent base64-encoded as a request body), stays far below it.
inline constexpr std::size_t kMaxCallLength = std::size_t{32} << 20;

// The native end of the page's calls in one web view. Each message becomes an Invocation whose
// answer, given once from any thread, goes back through the main loop to the channel script,
// which settles the page's Promise with it. A call that is dropped unanswered is refused.
class Bridge {
 public:
  using Router = std::function<void(Invocation)>;

  // Installs the page's scripts (the first one the page's side of the bridge) in the page's own
  // world, then the channel script and the message handler in the bridge's own script world, on
  // `manager`, for the view labelled `window_label`. `router` runs on the main loop.
  Bridge(WebKitUserContentManager* manager, WebKitWebView* view, std::string window_label,
         const std::vector<std::string>& page_scripts, Router router);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  void receive(JSCValue* value);

  WebKitUserContentManager* manager_;
  WebKitWebView* view_;
  std::string window_label_;
  Router router_;
  gulong handler_id_ = 0;
};

}  // namespace vv::gtk
