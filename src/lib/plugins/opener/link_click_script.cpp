/*
 * Supplies the page script that passes clicks on outside links to `opener.open_url`. The script
 * finds the nearest link around the clicked node, resolves its address against the page's base,
 * and cancels the click only when scheme and origin qualify.
 */
#include "lib/plugins/opener/link_click_script.hpp"

namespace vv {
namespace {

// In a frame, or without the bridge, the script returns before it adds its listener. The origin of
// `mailto:` and `tel:` addresses is "null", so they differ from a page with an ordinary origin.
constexpr const char* kScript = R"js((() => {
  "use strict";
  const bridge = window.__VOVIVEREVU__;
  if (window.top !== window || !bridge) return;
  const schemes = new Set(["http:", "https:", "mailto:", "tel:"]);

  function addressOf(event) {
    const start = event.target instanceof Element ? event.target : event.target && event.target.parentElement;
    const link = start && start.closest("a[href], area[href]");
    if (!link) return undefined;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return undefined;
    let url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch {
      return undefined;
    }
    if (!schemes.has(url.protocol) || url.origin === window.location.origin) return undefined;
    return url.href;
  }

  window.addEventListener("click", (event) => {
    if (event.button !== 0 || event.altKey || event.metaKey || event.defaultPrevented) return;
    const address = addressOf(event);
    if (address === undefined) return;
    event.preventDefault();
    bridge.invoke("opener.open_url", { url: address }).catch((error) => console.error(error));
  });
})();
)js";

}  // namespace

std::string link_click_script() { return kScript; }

}  // namespace vv
