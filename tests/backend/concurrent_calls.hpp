#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/bridge/command_table.hpp"
#include "plugin_test_app.hpp"

namespace vv::plugin_testing {

// One page call of a batch: "<plugin>.<command>" and its arguments.
struct Call {
  std::string command;
  Json args = Json::object();
};

// What a batch of calls came to: each call's answers in the batch's order.
struct BatchOutcome {
  std::vector<std::vector<Answer>> answers;
  std::size_t unanswered = 0;
};

// A host whose table lets the window `main` call every command of `plugins`.
inline PermissionTable open_table(const std::vector<Plugin>& plugins) {
  const Grant main{.windows = {"main"}, .webviews = {}, .local = true, .remote = {}, .scope = std::nullopt};
  PermissionTable table;
  for (const Plugin& plugin : plugins)
    for (const PluginCommand& command : plugin.commands) table.allowed[plugin.name + "." + command.name] = {main};
  return table;
}

// Dispatches every call at once, as the bridge does (each on a worker thread of its own), and
// waits up to `limit` for their answers, then a little longer for answers given twice. A call
// left unanswered means a hang that would also stop the host's shutdown: the test process then
// ends at once with the failure.
inline BatchOutcome dispatch_all(CommandTable& host, const std::vector<Call>& calls,
                                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<std::vector<Answer>> answers;
    std::size_t count = 0;
  };
  auto shared = std::make_shared<Shared>();
  shared->answers.resize(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    host.dispatch(Invocation{calls[i].command, calls[i].args, main_origin(), [shared, i](Answer answer) {
                               {
                                 std::lock_guard lock(shared->mutex);
                                 shared->answers[i].push_back(std::move(answer));
                                 ++shared->count;
                               }
                               shared->answered.notify_all();
                             }});
  }
  std::unique_lock lock(shared->mutex);
  shared->answered.wait_for(lock, limit, [&] { return shared->count >= calls.size(); });
  lock.unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  lock.lock();
  BatchOutcome outcome{shared->answers, 0};
  for (const auto& answers : outcome.answers) outcome.unanswered += answers.empty();
  if (outcome.unanswered > 0) {
    ADD_FAILURE() << outcome.unanswered << " of " << calls.size() << " calls were never answered";
    std::fflush(stdout);
    std::_Exit(1);
  }
  for (std::size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(outcome.answers[i].size(), 1u) << calls[i].command << " #" << i << " was answered more than once";
  return outcome;
}

}  // namespace vv::plugin_testing
