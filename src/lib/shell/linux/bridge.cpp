#include "lib/shell/linux/bridge.hpp"

#include <memory>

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

// The context the answers' values are made in, made on the main loop at the first answer and
// kept until the process ends. A message's own context is WebKit's: holding it past the message
// would make the channel's release end its script machine, outside WebKit's own order.
JSCContext* answer_context() {
  static JSCContext* const context = jsc_context_new();
  return context;
}

// The page's pending Promise in WebKit; used and released only on the main loop.
class WebKitReplyChannel final : public ReplyChannel {
 public:
  explicit WebKitReplyChannel(WebKitScriptMessageReply* reply) : reply_(webkit_script_message_reply_ref(reply)) {}
  ~WebKitReplyChannel() override { webkit_script_message_reply_unref(reply_); }
  WebKitReplyChannel(const WebKitReplyChannel&) = delete;
  WebKitReplyChannel& operator=(const WebKitReplyChannel&) = delete;

  void send(const std::string& text) override {
    JSCValue* value = jsc_value_new_string(answer_context(), text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
};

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

  const std::string signal = "script-message-with-reply-received::" + kHandler;
  handler_id_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(&Bridge::on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager_, kHandler.c_str(), kWorld.c_str());
}

Bridge::~Bridge() {
  g_signal_handler_disconnect(manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      manager_, kHandler.c_str(), kWorld.c_str());
  g_object_unref(manager_);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Bridge*>(self)->receive(value, reply);
  return TRUE;
}

void Bridge::receive(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto channel = std::make_unique<WebKitReplyChannel>(reply);
  if (jsc_value_is_string(value) && string_length(value) > kMaxCallLength) {
    channel->send(encode_answer(reject("invocation too large (over " + std::to_string(kMaxCallLength >> 20) + " MiB)")));
    return;
  }
  std::expected<Json, JsonTextFault> message = std::unexpected(JsonTextFault::NotJson);
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    message = parse_json(text);
    g_free(text);
  }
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
