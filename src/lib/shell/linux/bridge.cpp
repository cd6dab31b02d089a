#include "lib/shell/linux/bridge.hpp"

#include <memory>
#include <optional>
#include <string_view>

#include "lib/base/json_text.hpp"
#include "lib/shell/app_origin.hpp"
#include "lib/shell/linux/channel_script.hpp"
#include "lib/shell/linux/main_loop.hpp"
#include "lib/shell/pending_call.hpp"

namespace vv::gtk {
namespace {

// Adds `source` to the application's top frame at document start, in `world` (the page's own
// when null).
void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source,
                          const char* world) {
  const std::string allow = std::string(kAppOrigin) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), frames, time, world, allow_list, nullptr)
            : webkit_user_script_new(source.c_str(), frames, time, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

const std::string kWorld(kBridgeWorld);
const std::string kHandler(kBridgeHandler);
const std::string kDeliverBody = "const deliver = window." + std::string(kBridgeDeliver) + ";\n" +
                                 "if (deliver) deliver(key, text);";

// The longest key the channel script gives a call ("<token>.<count>").
constexpr std::size_t kMaxKeyLength = 64;

// Hands a call's answer to the channel script of the view's document as text, by a function call
// in the bridge's world. The launcher makes no script value of its own: WebKit reads a reply's
// value with its own script context, whatever context the value was made in, and strings of
// another context left in its tables crashed it when it ended that context.
class ScriptWorldReplyChannel final : public ReplyChannel {
 public:
  ScriptWorldReplyChannel(WebKitWebView* view, std::string key) : key_(std::move(key)) {
    g_weak_ref_init(&view_, view);
  }
  ~ScriptWorldReplyChannel() override { g_weak_ref_clear(&view_); }
  ScriptWorldReplyChannel(const ScriptWorldReplyChannel&) = delete;
  ScriptWorldReplyChannel& operator=(const ScriptWorldReplyChannel&) = delete;

  void send(const std::string& text) override {
    auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
    if (!view) return;
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "key", g_variant_new_string(key_.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "text", g_variant_new_string(text.c_str()));
    GVariant* values = g_variant_ref_sink(g_variant_builder_end(&arguments));
    webkit_web_view_call_async_javascript_function(view, kDeliverBody.c_str(), -1, values, kWorld.c_str(),
                                                   nullptr, nullptr, nullptr, nullptr);
    g_variant_unref(values);
    g_object_unref(view);
  }

 private:
  GWeakRef view_;
  std::string key_;
};

// The key the channel script put before a call's text: its characters before the first space.
std::optional<std::string> call_key(std::string_view head) {
  const std::size_t space = head.find(' ');
  if (space == 0 || space == std::string_view::npos || space > kMaxKeyLength) return std::nullopt;
  return std::string(head.substr(0, space));
}

std::string string_member(const Json& message, const char* key) {
  const auto found = message.find(key);
  return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The length of a string value as the page's script counts it, read without copying the text.
std::size_t string_length(JSCValue* value) {
  JSCValue* length = jsc_value_object_get_property(value, "length");
  const double count = jsc_value_to_double(length);
  g_object_unref(length);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

}  // namespace

Bridge::Bridge(WebKitUserContentManager* manager, WebKitWebView* view, std::string window_label,
               const std::vector<std::string>& page_scripts, Router router)
    : manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))),
      view_(view),
      window_label_(std::move(window_label)),
      router_(std::move(router)) {
  for (const std::string& source : page_scripts) add_top_frame_script(manager_, source, nullptr);
  add_top_frame_script(manager_, bridge_channel_script(), kWorld.c_str());

  const std::string signal = "script-message-received::" + kHandler;
  handler_id_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(&Bridge::on_message), this);
  webkit_user_content_manager_register_script_message_handler_in_world(manager_, kHandler.c_str(),
                                                                       kWorld.c_str());
}

Bridge::~Bridge() {
  g_signal_handler_disconnect(manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      manager_, kHandler.c_str(), kWorld.c_str());
  g_object_unref(manager_);
}

void Bridge::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  static_cast<Bridge*>(self)->receive(webkit_javascript_result_get_js_value(result));
}

void Bridge::receive(JSCValue* value) {
  // Only the channel script posts here, always a string that starts with its key.
  if (!jsc_value_is_string(value)) return;
  const std::size_t length = string_length(value);
  if (length > kMaxCallLength) {
    JSCValue* head = jsc_value_object_invoke_method(value, "slice", G_TYPE_INT, 0, G_TYPE_INT,
                                                    static_cast<int>(kMaxKeyLength + 1), G_TYPE_NONE);
    char* head_text = jsc_value_to_string(head);
    const std::optional<std::string> key = call_key(head_text);
    g_free(head_text);
    g_object_unref(head);
    if (key) {
      ScriptWorldReplyChannel(view_, *key)
          .send(encode_answer(reject("invocation too large (over " + std::to_string(kMaxCallLength >> 20) + " MiB)")));
    }
    return;
  }
  char* whole = jsc_value_to_string(value);
  const std::string_view text(whole);
  const std::optional<std::string> key = call_key(text);
  if (!key) {
    g_free(whole);
    return;
  }
  auto channel = std::make_unique<ScriptWorldReplyChannel>(view_, *key);
  std::expected<Json, JsonTextFault> message = parse_json(text.substr(key->size() + 1));
  g_free(whole);
  if (!message && message.error() == JsonTextFault::TooDeep) {
    channel->send(encode_answer(reject("invalid invocation: " + describe(message.error()))));
    return;
  }
  const std::string command =
      message && message->is_object() ? string_member(*message, "command") : std::string();
  if (command.empty()) {
    channel->send(encode_answer(reject("invalid invocation")));
    return;
  }
  const char* page_uri = webkit_web_view_get_uri(view_);
  Invocation invocation{
      .command = command,
      .args = message->contains("args") ? std::move((*message)["args"]) : Json::object(),
      // Only the channel script of the top frame reaches the handler, in its own world.
      .origin = {.window_label = window_label_,
                 .top_frame = true,
                 .local = page_uri && is_app_origin(page_uri)},
      .answer = {},
  };
  invocation.answer = answer_through(command, std::move(channel), &post_to_main_loop);
  router_(std::move(invocation));
}

}  // namespace vv::gtk
