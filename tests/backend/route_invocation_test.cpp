// Where a page call goes: the origin check first, then the one table of the plugins' and the own
// commands.
#include "lib/bridge/route_invocation.hpp"

#include <gtest/gtest.h>

#include "lib/own_commands/own_commands.hpp"
#include "support/download_fixture.hpp"
#include "support/recording_app.hpp"

namespace vv {
namespace {

// The refusal text tells how far a call got: a frame message from the origin check, an ACL message
// from the permissions, a missing key from the command itself.
TEST(RouteInvocationTest, CallsAreRoutedOnlyFromTheTopFrameOfTheOwnPageInMain) {
  testing::RecordingApp app;
  // Declared before the table that is built from it, so it is destroyed after the table.
  const auto client = tarnwick::testing::loopback_client();
  // Admits no plugin command and holds the own commands: each refusal shows where a call got.
  CommandTable commands(app, PermissionTable{}, {}, own_commands(*client));
  struct Case {
    std::string command;
    CallOrigin origin;
    std::string refusal;
  };
  // Meets all three conditions: the main window, its top frame and the own page. The refused
  // origins below each break at least one of them.
  const CallOrigin main{.window_label = "main", .top_frame = true, .local = true};
  // The calls carry an empty object, so launch stops at its first missing argument: proof that it
  // was reached, without starting anything.
  const std::string no_cfg = "invalid args `cfg` for command `launch`: command launch missing required key cfg";
  // store.get appears twice to fix the order of the checks: the good origin gets the ACL refusal,
  // the bad one is stopped before the permissions matter.
  const Case cases[] = {
      {"launch2", main, "command launch2 not found"},
      {"Launch", main, "command Launch not found"},
      {"", main, "command  not found"},
      {"store.get", main, "Command store.get not allowed by ACL"},
      {"launch", main, no_cfg},
      {"credential_get", main,
       "invalid args `username` for command `credential_get`: command credential_get missing required key username"},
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
    // Replaces whatever origin the box gave the invocation, and must come before the move below.
    invocation.origin = c.origin;
    route_invocation(std::move(invocation), commands);
    // The wait is bounded, so a call that is never answered fails the test instead of hanging it.
    const auto answer = box.wait(std::chrono::seconds(5));
    ASSERT_TRUE(answer) << c.command;
    EXPECT_EQ(*answer, reject(c.refusal)) << c.command;
  }
}

}  // namespace
}  // namespace vv
