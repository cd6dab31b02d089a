// A page call's answer function: one answer reaches the page, and the page's reply channel is
// used and released on the main loop whichever thread answers or lets go last.
#include "lib/shell/pending_call.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>

namespace vv {
namespace {

// A main loop run by hand on the test's thread, and a channel that records where it was used.
struct MainLoopRecord {
  std::mutex mutex;
  std::deque<std::function<void()>> queued;
  std::vector<std::string> sent;
  std::vector<std::thread::id> used_on;  // each send, then the release

  PostToMain post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex);
      queued.push_back(std::move(task));
    };
  }
  // Runs and releases what is queued, on the calling thread.
  void run_queued() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex);
        if (queued.empty()) return;
        task = std::move(queued.front());
        queued.pop_front();
      }
      task();
    }
  }
};

class RecordingChannel final : public ReplyChannel {
 public:
  explicit RecordingChannel(MainLoopRecord& record) : record_(record) {}
  ~RecordingChannel() override { record_.used_on.push_back(std::this_thread::get_id()); }
  void send(const std::string& text) override {
    record_.sent.push_back(text);
    record_.used_on.push_back(std::this_thread::get_id());
  }

 private:
  MainLoopRecord& record_;
};

TEST(PendingCallTest, TheReplyChannelIsUsedAndReleasedOnTheMainLoopOnly) {
  struct Case {
    const char* name;
    bool answer;  // false: the worker lets go without answering
    const char* sent;
  };
  const Case cases[] = {
      {"answered", true, R"({"ok":"done"})"},
      {"dropped unanswered", false, R"({"err":"Command store.get gave no answer"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainLoopRecord main;
    auto answer = answer_through("store.get", std::make_unique<RecordingChannel>(main), main.post());
    // The worker answers, the main loop runs the post, and only then does the worker drop its
    // last copy of the answer function.
    std::mutex step;
    std::unique_lock hold(step);
    std::thread worker([&, answer = std::move(answer)]() mutable {
      if (c.answer) answer(Json("done"));
      else answer = nullptr;
      std::lock_guard wait_for_main(step);
      answer = nullptr;
    });
    while (true) {
      {
        std::lock_guard lock(main.mutex);
        if (!main.queued.empty()) break;
      }
      std::this_thread::yield();
    }
    main.run_queued();
    hold.unlock();
    worker.join();
    main.run_queued();

    EXPECT_EQ(main.sent, std::vector<std::string>{c.sent});
    ASSERT_EQ(main.used_on.size(), 2u);
    for (const std::thread::id thread : main.used_on) EXPECT_EQ(thread, std::this_thread::get_id());
  }
}

TEST(PendingCallTest, OnlyTheFirstOfSeveralAnswersReachesThePage) {
  MainLoopRecord main;
  auto answer = answer_through("launch", std::make_unique<RecordingChannel>(main), main.post());
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) workers.emplace_back([answer, i] { answer(reject("refusal " + std::to_string(i))); });
  for (std::thread& worker : workers) worker.join();
  answer = nullptr;
  main.run_queued();
  ASSERT_EQ(main.sent.size(), 1u);
  EXPECT_TRUE(main.sent.front().starts_with(R"({"err":"refusal )")) << main.sent.front();
}

TEST(PendingCallTest, AnswersAreEncodedAsThePageScriptReadsThem) {
  EXPECT_EQ(encode_answer(Json{{"a", 1}}), R"({"ok":{"a":1}})");
  EXPECT_EQ(encode_answer(Json(nullptr)), R"({"ok":null})");
  EXPECT_EQ(encode_answer(reject("no")), R"({"err":"no"})");
  EXPECT_EQ(encode_answer(Json(std::string("\xff"))), "{\"ok\":\"\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace vv
