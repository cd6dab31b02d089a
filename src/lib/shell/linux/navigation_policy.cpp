#include "lib/shell/linux/navigation_policy.hpp"

#include <string>

#include "lib/base/log.hpp"
#include "lib/shell/app_origin.hpp"
#include "lib/shell/open_url.hpp"

namespace vv::gtk {
namespace {

// Where links open outside, and the last link the user followed away from the page in this view:
// the main-frame response to it is the one that is opened outside.
struct PolicyState {
  Desktop& desktop;
  std::string followed_link;

  void open_outside(const std::string& uri) {
    if (auto opened = open_with_default_handler(desktop, uri); !opened) log::warn(log::kMain, opened.error());
  }
};

// Schemes that a sub-frame may load; a main-frame navigation to any of them is stopped when its
// response arrives (or, without a response, never leaves the page).
bool frame_loadable(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "about" || scheme == "data" ||
         scheme == "blob";
}

gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                gpointer data) {
  auto* state = static_cast<PolicyState*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const std::string uri =
          webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (is_app_origin(uri)) return FALSE;
      const bool followed = webkit_navigation_action_get_navigation_type(action) ==
                                WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                            webkit_navigation_action_is_user_gesture(action);
      const std::string scheme = uri_scheme(uri);
      if (frame_loadable(scheme)) {
        if (followed) state->followed_link = uri;
        return FALSE;  // may be a sub-frame; a main frame is stopped at its response
      }
      webkit_policy_decision_ignore(decision);
      if (followed && opens_externally(uri)) state->open_outside(uri);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const std::string uri =
          webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      webkit_policy_decision_ignore(decision);
      if (webkit_navigation_action_is_user_gesture(action) && opens_externally(uri))
        state->open_outside(uri);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const std::string uri =
          webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        if (!is_app_origin(uri)) return FALSE;
        // The application's page in a frame would share the page's origin.
        log::warn(log::kMain, "A frame may not load the launcher's page: " + uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      if (is_app_origin(uri)) return FALSE;
      webkit_policy_decision_ignore(decision);
      if (state->followed_link == uri && opens_externally(uri)) state->open_outside(uri);
      state->followed_link.clear();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// A page may not open windows of its own.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void install_navigation_policy(WebKitWebView* view, Desktop& desktop) {
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(&decide), new PolicyState{desktop, {}},
      [](gpointer data, GClosure*) { delete static_cast<PolicyState*>(data); }, GConnectFlags(0));
  g_signal_connect(view, "create", G_CALLBACK(&refuse_new_view), nullptr);
}

}  // namespace vv::gtk
