#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/shell/invocation.hpp"

namespace vv {

// The page's pending Promise as a web view hands it over. It belongs to the main loop: it is
// used and released there only.
class ReplyChannel {
 public:
  virtual ~ReplyChannel() = default;
  // Settles the Promise with the encoded answer (encode_answer).
  virtual void send(const std::string& text) = 0;
};

// Queues a task for the main loop and returns at once.
using PostToMain = std::function<void(std::function<void()>)>;

// The answer function of one page call, for any thread and any number of copies: the first
// answer wins, and a call whose last copy goes away unanswered is refused with
// "Command <command> gave no answer". The channel leaves with the posted answer, so whichever
// thread drops the last copy, the channel is used and released on the main loop.
std::function<void(Answer)> answer_through(std::string command, std::unique_ptr<ReplyChannel> channel,
                                           PostToMain post);

// The JSON text of an answer as the page script reads it: {"ok": value} or {"err": value}.
std::string encode_answer(Answer answer);

}  // namespace vv
