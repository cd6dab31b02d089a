// The page's calls through the real window: answers, refusals, and calls from sub-frames.
#include <gtest/gtest.h>

#include "window/support/launcher_session.hpp"

namespace vv::test {
namespace {

// Drives a running launcher through its web driver and checks what the page's bridge object hands
// back: answers, rejection strings and events. gtest builds a new fixture for each test, so SetUp
// gives each one its own session. Single calls go through launcher->invoke, whose outcome is
// wrapped as "resolved" or "rejected"; tests that need several calls, listeners or frames run
// their own script with execute_async, which ends when the script calls the driver's callback, its
// last argument.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = LauncherSession::start();
    // A fatal failure here makes gtest skip the test body, so no test dereferences a null
    // launcher.
    ASSERT_TRUE(started) << started.error();
    launcher = std::move(*started);
  }
  std::unique_ptr<LauncherSession> launcher;
};

TEST_F(BridgeTest, ResolvesWithTheCommandsAnswer) {
  // The text holds a quote, a closing script tag and a line separator, characters that break when
  // JSON is pasted into a script unescaped.
  const json args = {
      {"text", "é\"</script>\u2028"}, {"list", {1, 2.5, nullptr, true}}, {"nested", {{"a", {}}}}};
  auto outcome = launcher->invoke("automation_echo", args);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, json({{"resolved", args}}));
}

TEST_F(BridgeTest, RefusalsArePlainStrings) {
  struct Case {
    std::string command;
    std::string refusal;
  };
  // Names match exactly: a suffix, another case or a trailing space is a different command, and
  // the space shows up doubled in the message. The name with a dot gets the ACL wording instead.
  const Case cases[] = {
      {"launch2", "command launch2 not found"},
      {"Launch", "command Launch not found"},
      {"launch ", "command launch  not found"},
      {"nosuch.command", "Command nosuch.command not allowed by ACL"},
  };
  for (const Case& c : cases) {
    auto outcome = launcher->invoke(c.command);
    ASSERT_TRUE(outcome) << outcome.error();
    // The type shows that the page receives a bare string, not an Error object.
    EXPECT_EQ(*outcome, json({{"rejected", c.refusal}, {"type", "string"}})) << c.command;
  }
}

TEST_F(BridgeTest, EveryCallIsAnsweredOnce) {
  // Many calls at once, answered from worker threads: each Promise settles with its own answer.
  auto outcome = launcher->driver().execute_async(R"js(
    const done = arguments[arguments.length - 1];
    const calls = [];
    for (let i = 0; i < 50; ++i) calls.push(window.__VOVIVEREVU__.invoke("automation_echo", { i }));
    for (let i = 0; i < 10; ++i) calls.push(window.__VOVIVEREVU__.invoke("nope" + i).catch((e) => e));
    Promise.all(calls).then(done);
  )js");
  ASSERT_TRUE(outcome) << outcome.error();
  // Promise.all keeps the order of the calls whatever order they finish in, so index i belongs to
  // call i. The size is asserted first because the loops below read up to index 59.
  ASSERT_EQ(outcome->size(), 60u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ((*outcome)[i], json({{"i", i}}));
  // The script's catch turned each refusal into a value; entry 53, for example, is "command nope3
  // not found".
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ((*outcome)[50 + i], "command nope" + std::to_string(i) + " not found");
}

TEST_F(BridgeTest, EventsReachTheirListenersAsData) {
  // Texts that would break out of a script if they were spliced in rather than sent as JSON.
  const json payload = {
      {"current", 3}, {"path", "a\"); window.hacked = 1; (\"</script>\u2028\\"}, {"none", nullptr}};
  // Of the three emits only the first may land in seen: the second has another event name and the
  // third follows unlisten. The 200 ms waits give a stray message time to arrive before the result
  // is reported.
  auto outcome = launcher->driver().execute_async(R"js(
    const [payload, done] = arguments;
    const bridge = window.__VOVIVEREVU__;
    const seen = [];
    bridge.listen("progress", (message) => seen.push(message)).then(async (unlisten) => {
      await bridge.invoke("automation_emit", { event: "progress", payload });
      await bridge.invoke("automation_emit", { event: "crash", payload: { title: "other" } });
      await new Promise((resolve) => setTimeout(resolve, 200));
      unlisten();
      await bridge.invoke("automation_emit", { event: "progress", payload: { after: true } });
      await new Promise((resolve) => setTimeout(resolve, 200));
      done({ seen, hacked: window.hacked === 1 });
    }, (error) => done({ error }));
  )js",
                                                  json::array({payload}));
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome,
            json({{"seen", {{{"event", "progress"}, {"payload", payload}}}}, {"hacked", false}}));
}

TEST_F(BridgeTest, ArgumentsThatAreNotJsonAreRefusedInThePage) {
  // An object that contains itself cannot be serialised as JSON. Reporting typeof e tells a string
  // refusal from a thrown exception, which would give "object".
  auto outcome = launcher->driver().execute_async(R"js(
    const done = arguments[arguments.length - 1];
    const loop = {}; loop.self = loop;
    window.__VOVIVEREVU__.invoke("automation_echo", loop).then(() => done("resolved"), (e) => done(typeof e));
  )js");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, "string");
}

// Arguments nested up to the depth limit are answered; deeper ones are refused unread, and the
// launcher goes on answering.
TEST_F(BridgeTest, ArgumentsNestedDeeperThanTheLimitAreRefused) {
  // With the two outer levels, 510 arrays make exactly 512 and pass, while 511 make 513 and are
  // refused.
  auto outcome = launcher->driver().execute_async(R"js(
    const done = arguments[arguments.length - 1];
    const nested = (levels) => {
      let value = 0;
      for (let i = 0; i < levels; ++i) value = [value];
      return value;
    };
    const depth = (value) => {
      let levels = 0;
      for (; Array.isArray(value); value = value[0]) ++levels;
      return levels;
    };
    const bridge = window.__VOVIVEREVU__;
    // The call's own object and its arguments' take two levels.
    const settle = (levels) => bridge.invoke("automation_echo", { value: nested(levels) })
        .then((answer) => ({ depth: depth(answer.value) }), (error) => ({ error }));
    Promise.all([settle(510), settle(511), settle(5000)]).then(done);
  )js");
  ASSERT_TRUE(outcome) << outcome.error();
  const json refused = {{"error", "invalid invocation: nested deeper than 512 levels"}};
  EXPECT_EQ(*outcome, json({{{"depth", 510}}, refused, refused}));
  auto after = launcher->invoke("app.version");
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(*after, json({{"resolved", "1.0.0"}}));
}

// Only the bridge's own script, in a script world of its own, reaches the message handler: the
// page's scripts and a same-origin frame's see none to post to.
TEST_F(BridgeTest, NoScriptOfThePageOrOfAFrameSeesTheMessageHandler) {
  // A srcdoc frame shares the page's origin, so its window can be inspected from here. The check
  // waits for onload, when the frame's own document is in place.
  auto outcome = launcher->driver().execute_async(R"js(
    const done = arguments[arguments.length - 1];
    const channelOf = (target) => {
      const handlers = target.webkit && target.webkit.messageHandlers;
      return Boolean(handlers && handlers.voviverevu);
    };
    const frame = document.createElement("iframe");
    frame.srcdoc = "<p>frame</p>";
    frame.onload = () => {
      const inner = frame.contentWindow;
      done({ page: channelOf(window), frame: channelOf(inner),
             frameBridge: typeof inner.__VOVIVEREVU__ !== "undefined" });
    };
    document.body.appendChild(frame);
  )js");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, json({{"page", false}, {"frame", false}, {"frameBridge", false}}));
}

// A call over the size limit (32 MiB of text) is refused unread; a large one below it, several
// times the page's largest (a skin upload), is answered.
TEST_F(BridgeTest, ACallOverTheSizeLimitIsRefused) {
  // The 32 << 20 characters fill 32 MiB by themselves, so the JSON around them takes the call over
  // the limit. Only lengths go back through the driver, not the texts.
  auto outcome = launcher->driver().execute_async(R"js(
    const done = arguments[arguments.length - 1];
    const bridge = window.__VOVIVEREVU__;
    const settle = (promise) => promise.then((value) => ({ length: value.text.length }), (error) => ({ error }));
    Promise.all([
      settle(bridge.invoke("automation_echo", { text: "y".repeat(8 << 20) })),
      settle(bridge.invoke("automation_echo", { text: "z".repeat(32 << 20) })),
    ]).then(done);
  )js");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, json({{{"length", 8 << 20}}, {{"error", "invocation too large (over 32 MiB)"}}}));
  // A small call afterwards shows that the refusal left the bridge working.
  auto after = launcher->invoke("app.version");
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(*after, json({{"resolved", "1.0.0"}}));
}

}  // namespace
}  // namespace vv::test
