// Where a page call goes: the origin check first, then the plugin host or the own commands.
#include "lib/bridge/route_invocation.hpp"

#include <gtest/gtest.h>

#include "lib/plugins/host.hpp"
#include "support/recording_app.hpp"

namespace vv {
namespace {

TEST(RouteInvocationTest, CallsAreRoutedOnlyFromTheTopFrameOfTheOwnPageInMain) {
  testing::RecordingApp app;
  PluginHost plugins(app, PermissionTable{},
                     {});  // admits nothing: its refusal shows a call got there
  struct Case {
    std::string command;
    CallOrigin origin;
    std::string refusal;
  };
  const CallOrigin main{.window_label = "main", .top_frame = true, .local = true};
  const Case cases[] = {
      {"launch2", main, "command launch2 not found"},
      {"Launch", main, "command Launch not found"},
      {"", main, "command  not found"},
      {"store.get", main, "Command store.get not allowed by ACL"},
      {"launch",
       {.window_label = "main", .top_frame = false, .local = true},
       "Command launch not allowed from this frame"},
      {"credential_get",
       {.window_label = "main", .top_frame = true, .local = false},
       "Command credential_get not allowed from this frame"},
      {"store.get",
       {.window_label = "main", .top_frame = false, .local = false},
       "Command store.get not allowed from this frame"},
      {"launch",
       {.window_label = "other", .top_frame = true, .local = true},
       "Command launch not allowed from this frame"},
  };
  for (const Case& c : cases) {
    testing::AnswerBox box;
    Invocation invocation = box.call(c.command, Json::object());
    invocation.origin = c.origin;
    route_invocation(std::move(invocation), app, plugins, nullptr);
    const auto answer = box.wait(std::chrono::seconds(5));
    ASSERT_TRUE(answer) << c.command;
    EXPECT_EQ(*answer, reject(c.refusal)) << c.command;
  }
}

}  // namespace
}  // namespace vv
