/*
 * Makes sure one page call is settled by a single posted answer. Copies of the answer function
 * share one PendingCall; an atomic flag picks the first answer, and the destructor supplies a
 * refusal if none came.
 */
#include "lib/shell/pending_call.hpp"

#include <atomic>
#include <utility>

namespace vv {
namespace {

// Shared by every copy of one call's answer function.
class PendingCall {
 public:
  PendingCall(std::string command, std::unique_ptr<ReplyChannel> channel, PostToMain post)
      : command_(std::move(command)), channel_(std::move(channel)), post_(std::move(post)) {}
  ~PendingCall() {
    if (!answered_.exchange(true)) deliver(reject("Command " + command_ + " gave no answer"));
  }
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;

  void answer(Answer answer) {
    // The exchange returns the old value, so of several racing threads just one sees false and may
    // move the channel out.
    if (!answered_.exchange(true)) deliver(std::move(answer));
  }

 private:
  // Only the first answer gets here; it takes the channel along.
  void deliver(Answer answer) {
    // std::function needs a copyable closure, hence the shared_ptr. The text is encoded on the
    // answering thread.
    post_([channel = std::shared_ptr<ReplyChannel>(std::move(channel_)), text = encode_answer(std::move(answer))] {
      channel->send(text);
    });
  }

  std::string command_;
  std::unique_ptr<ReplyChannel> channel_;
  PostToMain post_;
  std::atomic<bool> answered_{false};
};

}  // namespace

std::function<void(Answer)> answer_through(std::string command, std::unique_ptr<ReplyChannel> channel,
                                           PostToMain post) {
  auto pending = std::make_shared<PendingCall>(std::move(command), std::move(channel), std::move(post));
  return [pending](Answer answer) { pending->answer(std::move(answer)); };
}

std::string encode_answer(Answer answer) {
  Json reply = Json::object();
  if (answer)
    reply["ok"] = std::move(*answer);
  else
    reply["err"] = std::move(answer.error());
  // Invalid UTF-8 is replaced, where the default error handler would throw.
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vv
