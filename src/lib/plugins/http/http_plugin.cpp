/*
 * Runs the page's HTTP requests in steps tied together by a resource id. Preparing checks the
 * arguments and stores a `PendingFetch` in one table; sending moves it from Prepared through
 * Sending to Answered and returns status and headers; reading hands over the body and removes the
 * entry. The handlers run on worker threads and share the table, so lookups and stage changes
 * happen under its mutex while the network call runs outside it. Cancel and shutdown take entries
 * out of the table first and then request a stop, which reaches a running send through its token.
 */
#include "lib/plugins/http/http_plugin.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <stop_token>

#include "lib/plugins/base64.hpp"
#include "lib/plugins/command_args.hpp"

namespace vv {
namespace {

// A prepared request, then its answer's body until the page reads it. `stage`, `request` and
// `body` change only under the mutex of `Fetches`.
struct PendingFetch {
  // The stage only moves forward. A failed send does not return to Prepared: its entry is removed,
  // so the page has to prepare a new request.
  enum class Stage { Prepared, Sending, Answered };
  FetchRequest request;
  // Built from the entries of the `fetch` call and kept, so that the send works with the scope the
  // address was admitted under.
  AddressScope scope;
  // Used outside the mutex: `request_stop` may be called from several threads at once.
  std::stop_source cancel;
  Stage stage = Stage::Prepared;
  std::string body;  // once answered
};

// The page's fetches by resource id. Each is sent once and its body handed over once, whatever
// calls arrive on it at the same time.
class Fetches {
 public:
  std::uint64_t add(std::shared_ptr<PendingFetch> fetch) {
    std::lock_guard lock(mutex_);
    // Ids count up from 1 and are not reused after a removal, so a late call on a forgotten id
    // finds nothing instead of a newer request.
    const std::uint64_t id = next_id_++;
    fetches_.emplace(id, std::move(fetch));
    return id;
  }
  // The fetch to send, now marked as sent; refused when it is unknown or already sent.
  std::expected<std::shared_ptr<PendingFetch>, std::string> begin_send(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto it = fetches_.find(id);
    if (it == fetches_.end()) return std::unexpected(not_found(id));
    if (it->second->stage != PendingFetch::Stage::Prepared)
      return std::unexpected("the request has already been sent: " + std::to_string(id));
    // Test and change happen under one lock, so of two sends arriving together the second sees
    // Sending and is refused.
    it->second->stage = PendingFetch::Stage::Sending;
    // The sender becomes a co-owner: a cancel may erase the entry while the request runs, and the
    // fetch must outlive that.
    return it->second;
  }
  // Keeps the body of a sent fetch for the page, unless the fetch has been cancelled meanwhile.
  void answered(std::uint64_t id, const std::shared_ptr<PendingFetch>& fetch, std::string body) {
    std::lock_guard lock(mutex_);
    const auto it = fetches_.find(id);
    // The entry is gone when a cancel or shutdown came during the send; the body is then dropped,
    // and a later read answers "request not found".
    if (it == fetches_.end() || it->second != fetch) return;
    fetch->stage = PendingFetch::Stage::Answered;
    fetch->body = std::move(body);
    fetch->request = FetchRequest{};  // it is never sent again
  }
  // Hands the body over and forgets the fetch.
  std::expected<std::string, std::string> take_body(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto it = fetches_.find(id);
    if (it == fetches_.end()) return std::unexpected(not_found(id));
    if (it->second->stage != PendingFetch::Stage::Answered)
      return std::unexpected("the request has not been sent: " + std::to_string(id));
    // Moved out before the erase, which may destroy the fetch and its body.
    std::string body = std::move(it->second->body);
    fetches_.erase(it);
    return body;
  }
  // Cancels every fetch, sent or not, and forgets them.
  void cancel_all() {
    std::map<std::uint64_t, std::shared_ptr<PendingFetch>> all;
    {
      std::lock_guard lock(mutex_);
      // Emptying the table under the lock and stopping afterwards keeps the mutex free while
      // `request_stop` runs the registered stop callbacks on this thread.
      all.swap(fetches_);
    }
    for (const auto& [id, fetch] : all) fetch->cancel.request_stop();
  }
  // Removes the entry and returns it, or null when the id is unknown. Null is no error here: the
  // entry may already have been read, cancelled or dropped.
  std::shared_ptr<PendingFetch> take(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto it = fetches_.find(id);
    if (it == fetches_.end()) return nullptr;
    auto fetch = std::move(it->second);
    fetches_.erase(it);
    return fetch;
  }

 private:
  static std::string not_found(std::uint64_t id) { return "request not found: " + std::to_string(id); }

  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::shared_ptr<PendingFetch>> fetches_;
};

// Reads the optional `headers`, an absent one giving an empty list. [["Accept", "text/html"]] is
// accepted; an object, or one pair with a number as its value, refuses the whole argument.
std::expected<HeaderList, std::string> read_headers(const Json& args) {
  auto headers = optional_arg<Json>(args, "headers");
  if (!headers) return std::unexpected(headers.error());
  HeaderList list;
  if (!*headers) return list;
  const auto wrong = std::unexpected(std::string("invalid args `headers`: expected a list of [name, value] pairs"));
  if (!(*headers)->is_array()) return wrong;
  for (const Json& pair : **headers) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return wrong;
    list.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return list;
}

Json header_pairs(const HeaderList& headers) {
  Json list = Json::array();
  for (const auto& [name, value] : headers) list.push_back(Json::array({name, value}));
  return list;
}

// Stores the request only after every check has passed, so a refusal leaves no entry behind. The
// answer is the bare id, which the other commands expect as `rid`.
Answer prepare(Fetches& fetches, const Json& args, CommandContext& context) {
  auto url = required_arg<std::string>(args, "url");
  if (!url) return reject(url.error());
  auto method = optional_arg<std::string>(args, "method");
  if (!method) return reject(method.error());
  auto headers = read_headers(args);
  if (!headers) return reject(headers.error());
  auto body = optional_arg<std::string>(args, "body");
  if (!body) return reject(body.error());
  auto fetch = std::make_shared<PendingFetch>();
  fetch->scope = AddressScope(context.allow, context.deny);
  if (!fetch->scope.admits(*url)) return reject(out_of_scope_text(*url));
  fetch->request.url = *url;
  fetch->request.method = method->value_or("GET");
  fetch->request.headers = std::move(*headers);
  if (*body) {
    // The body travels as Base64 because JSON strings hold text, not arbitrary bytes: "aGk="
    // becomes the two bytes "hi".
    auto bytes = base64_decode(**body);
    if (!bytes) return reject("invalid args `body`: expected Base64");
    fetch->request.body = std::move(*bytes);
  }
  if (auto checked = check_request(fetch->request); !checked) return reject(checked.error());
  return resolve(fetches.add(std::move(fetch)));
}

}  // namespace

Plugin make_http_plugin(FetchOptions options) {
  // The handlers and the shutdown function each hold a share of the table, so it lives as long as
  // the last of them.
  auto fetches = std::make_shared<Fetches>();
  auto client = make_fetch_client(options);
  // Wraps an action on one request into a handler that reads `rid` first and refuses the call when
  // it is missing or not a number.
  const auto with_fetch = [fetches](auto action) -> CommandHandler {
    return [fetches, action](const Json& args, CommandContext& context) -> Answer {
      auto id = required_arg<std::uint64_t>(args, "rid");
      if (!id) return reject(id.error());
      return action(*id, context);
    };
  };
  Plugin plugin{
      "http",
      {
          {"fetch", [fetches](const Json& args, CommandContext& context) { return prepare(*fetches, args, context); }},
          {"fetch_send", with_fetch([fetches, client](std::uint64_t id, CommandContext& context) -> Answer {
             const auto fetch = fetches->begin_send(id);
             if (!fetch) return reject(fetch.error());
             // The back end shutting down ends the request as a cancel does.
             std::stop_source& cancel = (*fetch)->cancel;
             // If the stop was requested before this line, the callback runs right here and the
             // request starts out cancelled. The callback is destroyed before `fetch`, so its
             // reference to the stop source stays valid.
             std::stop_callback shutting_down(context.stop, [&cancel] { cancel.request_stop(); });
             auto response = perform_fetch(*client, (*fetch)->request, (*fetch)->scope, cancel.get_token());
             if (!response) {
               // A failed request has no body to read, so its entry goes; after a cancel it is
               // already gone and this does nothing.
               fetches->take(id);
               return reject(response.error());
             }
             // The body must be stored before the answer is returned, since the page may ask for
             // it as soon as it has the `rid`.
             fetches->answered(id, *fetch, std::move(response->body));
             return resolve(Json{{"status", response->status},
                                 {"statusText", response->status_text},
                                 {"url", response->url},
                                 {"headers", header_pairs(response->headers)},
                                 {"rid", id}});
           })},
          {"fetch_read_body", with_fetch([fetches](std::uint64_t id, CommandContext&) -> Answer {
             auto body = fetches->take_body(id);
             return body ? resolve(base64_encode(*body)) : reject(body.error());
           })},
          {"fetch_cancel", with_fetch([fetches](std::uint64_t id, CommandContext&) -> Answer {
             // Also resolves for an unknown id, so cancelling twice or after the body was read is
             // no error.
             if (const auto fetch = fetches->take(id)) fetch->cancel.request_stop();
             return resolve();
           })},
      }};
  plugin.shutdown = [fetches] { fetches->cancel_all(); };
  return plugin;
}

}  // namespace vv
