// The page's calls through the real window: answers, refusals, and calls from sub-frames.
#include <gtest/gtest.h>

#include "window/support/launcher_session.hpp"

namespace vv::test {
namespace {

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = LauncherSession::start();
    ASSERT_TRUE(started) << started.error();
    launcher = std::move(*started);
  }
  std::unique_ptr<LauncherSession> launcher;
};

TEST_F(BridgeTest, ResolvesWithTheCommandsAnswer) {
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
  const Case cases[] = {
      {"launch2", "command launch2 not found"},
      {"Launch", "command Launch not found"},
      {"launch ", "command launch  not found"},
      {"nosuch.command", "Command nosuch.command not allowed by ACL"},
  };
  for (const Case& c : cases) {
    auto outcome = launcher->invoke(c.command);
    ASSERT_TRUE(outcome) << outcome.error();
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
  ASSERT_EQ(outcome->size(), 60u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ((*outcome)[i], json({{"i", i}}));
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ((*outcome)[50 + i], "command nope" + std::to_string(i) + " not found");
}

TEST_F(BridgeTest, EventsReachTheirListenersAsData) {
  // Texts that would break out of a script if they were spliced in rather than sent as JSON.
  const json payload = {
      {"current", 3}, {"path", "a\"); window.hacked = 1; (\"</script>\u2028\\"}, {"none", nullptr}};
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
  auto outcome = launcher->driver().execute_async(R"js(
    const done = arguments[arguments.length - 1];
    const loop = {}; loop.self = loop;
    window.__VOVIVEREVU__.invoke("automation_echo", loop).then(() => done("resolved"), (e) => done(typeof e));
  )js");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, "string");
}

TEST_F(BridgeTest, ASubFrameHasNoBridgeAndItsCallsAreRefused) {
  // A same-origin frame posting straight to the message handler, without the top frame's bridge.
  auto outcome = launcher->driver().execute_async(R"js(
    const done = arguments[arguments.length - 1];
    const frame = document.createElement("iframe");
    frame.srcdoc = "<p>frame</p>";
    frame.onload = () => {
      const inner = frame.contentWindow;
      const hasBridge = typeof inner.__VOVIVEREVU__ !== "undefined";
      inner.webkit.messageHandlers.voviverevu
        .postMessage(JSON.stringify({ command: "automation_echo", args: {} }))
        .then((reply) => done({ hasBridge, reply: JSON.parse(reply) }), (e) => done({ hasBridge, error: String(e) }));
    };
    document.body.appendChild(frame);
  )js");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome,
            json({{"hasBridge", false},
                  {"reply", {{"err", "Command automation_echo not allowed from this frame"}}}}));
}

TEST_F(BridgeTest, AForgedMessageFromTheTopFrameIsRefused) {
  // Only the injected bridge knows the token: a direct post without it is not a top-frame call.
  auto outcome = launcher->driver().execute_async(R"js(
    const done = arguments[arguments.length - 1];
    window.webkit.messageHandlers.voviverevu
      .postMessage(JSON.stringify({ token: "0000", command: "launch", args: {} }))
      .then((reply) => done(JSON.parse(reply)), (e) => done(String(e)));
  )js");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, json({{"err", "Command launch not allowed from this frame"}}));
}

}  // namespace
}  // namespace vv::test
