/*
 * Tests the credential store against a real Secret Service, then against buses that cannot serve
 * it. The fixture's tests write, read and delete entries, first on the store itself and then
 * through the page's commands, and remove their entries afterwards. The tests without a service
 * run in child processes, because they change the bus address in the environment. Those children
 * report through their exit code and the standard error, which the parent matches.
 */
#include "lib/shell/linux/secret_service_store.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "http/client.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/own_commands/own_commands.hpp"
#include "support/recording_app.hpp"
#include "support/recording_log.hpp"

namespace vv {
namespace {

// What the store holds for `username`, as one text for comparisons.
std::string stored(const std::string& username) {
  auto token = SecretServiceStore().read_token(username);
  if (!token) return "<error: " + token.error().message + ">";
  return token->value_or("<none>");
}

// These tests talk to the desktop's Secret Service on the session bus (scripts/with-desktop
// provides one with an unlocked keyring).
class SecretServiceStoreTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test's body, but TearDown still runs.
  void SetUp() override {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
      GTEST_FAIL() << "no session bus (DBUS_SESSION_BUS_ADDRESS is unset): run the tests inside "
                      "scripts/with-desktop";
    }
  }
  void TearDown() override {
    // Without a bus SetUp has already failed the test, and there is nothing to clean.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    // Runs also after an assertion cut the test short. Names that were never stored do no harm, as
    // deleting an absent entry succeeds.
    for (const auto& name : {first, second}) (void)store.delete_token(name);
  }

  SecretServiceStore store;

  // Names of this run only, so that entries of other runs do not matter.
  const std::string first = "steve-" + std::to_string(::getpid());
  const std::string second = "alex-" + std::to_string(::getpid());
};

// The second user's entry stays in place throughout, to show that overwriting and deleting touch
// the named entry alone.
TEST_F(SecretServiceStoreTest, RoundTripOverwriteAndDelete) {
  ASSERT_EQ(stored(first), "<none>");
  ASSERT_TRUE(store.write_token(first, "token-one"));
  ASSERT_TRUE(store.write_token(second, "token-two"));
  EXPECT_EQ(stored(first), "token-one");

  ASSERT_TRUE(store.write_token(first, "token-three"));
  EXPECT_EQ(stored(first), "token-three");
  EXPECT_EQ(stored(second), "token-two");

  ASSERT_TRUE(store.delete_token(first));
  EXPECT_EQ(stored(first), "<none>");
  EXPECT_EQ(stored(second), "token-two");
  EXPECT_TRUE(store.delete_token(first)) << "deleting an absent entry succeeds";
}

TEST_F(SecretServiceStoreTest, TextsThatCannotBeStoredAreRefused) {
  // The explicit length of 3 keeps the zero byte and what follows; without it the name would be
  // just "a".
  auto nul = store.write_token(std::string("a\0b", 3), "t");
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().message, "Credential store: the user name is not valid text");
  // The byte 0xFF occurs nowhere in valid UTF-8.
  auto bad_token = store.write_token(first, "\xFF");
  ASSERT_FALSE(bad_token);
  EXPECT_EQ(bad_token.error().message, "Credential store: the token is not valid text");
  // A refused write must leave no entry behind, not even a shortened or altered one.
  EXPECT_EQ(stored(first), "<none>");
}

TEST_F(SecretServiceStoreTest, PageCommandsAnswerWithoutLoggingTheToken) {
  auto& log = testing::RecordingLog::get();
  // The log is shared by the tests of this process, so older records must go before the check for
  // an empty log at the end.
  log.clear();
  testing::RecordingApp app;
  app.set_credential_store(std::make_shared<SecretServiceStore>());
  const auto client = tarnwick::http::Client::create();
  CommandTable commands(app, PermissionTable{}, {}, own_commands(*client));
  // Sends one command and waits for its answer. If none comes, the expectation fails and a refusal
  // stands in, so the comparisons below also fail instead of reading an empty value.
  const auto call = [&](std::string command, Json args) {
    testing::AnswerBox box;
    commands.dispatch(box.call(std::move(command), std::move(args)));
    auto answer = box.wait();
    EXPECT_TRUE(answer);
    return answer.value_or(reject("no answer"));
  };
  // An absent entry is answered with null, not with a refusal.
  EXPECT_EQ(call("credential_get", {{"username", first}}), Answer(Json(nullptr)));
  EXPECT_EQ(call("credential_set", {{"username", first}, {"token", "secret-1"}}),
            Answer(Json(nullptr)));
  EXPECT_EQ(call("credential_get", {{"username", first}}), Answer(Json("secret-1")));
  EXPECT_EQ(call("credential_set", {{"username", first}, {"token", "secret-2"}}),
            Answer(Json(nullptr)));
  // The extra argument has no effect: the answer is still "secret-2", and nothing was overwritten
  // by "ignored".
  EXPECT_EQ(call("credential_get", {{"username", first}, {"token", "ignored"}}),
            Answer(Json("secret-2")));
  EXPECT_EQ(call("credential_delete", {{"username", first}}), Answer(Json(nullptr)));
  // Deleting a second time gives the same answer as the first.
  EXPECT_EQ(call("credential_delete", {{"username", first}}), Answer(Json(nullptr)));
  EXPECT_EQ(call("credential_get", {{"username", first}}), Answer(Json(nullptr)));
  // Stricter than a search for the token: these successful calls may not log anything at all.
  EXPECT_TRUE(log.records().empty());
}

// In a process of its own, with a bus address that leads nowhere: the store fails with its
// text at once and nothing else is tried.
TEST(CredentialStoreWithoutService, FailsWithAClearError) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The block runs in a child process, so its changes to the environment do not reach other tests.
  // The message goes to the standard error because GoogleTest matches the expected text there; the
  // exit code is 0 when the error has the right beginning.
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vovivereVU-bus", 1);
        ::unsetenv("DISPLAY");
        auto token = SecretServiceStore().read_token("steve");
        const bool clear =
            !token && token.error().message.starts_with("Credential store unavailable: ");
        std::fprintf(stderr, "%s\n", token ? "found" : token.error().message.c_str());
        std::exit(clear ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "Credential store unavailable: ");
}

// Signing in on a desktop without a Secret Service: the page's `credential_set` is refused with
// the store's text, and the log says whose token could not be stored and why (not the token).
TEST(CredentialStoreWithoutService, ATokenThatCannotBeStoredIsLogged) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // In `answer && !*answer` the first test asks whether an answer came, the second whether it is a
  // refusal. The log is read after the answer has arrived and must then hold exactly one error
  // record, ending in the same text the page received. Both texts are printed before the exit, so
  // a failing run shows what differed.
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vovivereVU-bus", 1);
        ::unsetenv("DISPLAY");
        auto& log = testing::RecordingLog::get();
        log.clear();
        testing::RecordingApp app;
        app.set_credential_store(std::make_shared<SecretServiceStore>());
        const auto client = tarnwick::http::Client::create();
        CommandTable commands(app, PermissionTable{}, {}, own_commands(*client));
        testing::AnswerBox box;
        commands.dispatch(box.call("credential_set", {{"username", "steve"}, {"token", "secret-token"}}));
        const auto answer = box.wait();
        const std::string refusal = answer && !*answer ? answer->error() : "<no refusal>";
        const auto records = log.records_for(log::kCommands);
        const bool logged = records.size() == 1 && records[0].level == "ERROR" &&
                            records[0].message == "Could not store the token of steve: " + refusal;
        const bool secret_kept = records.empty() || records[0].message.find("secret-token") == std::string::npos;
        std::fprintf(stderr, "%s\n%s\n", refusal.c_str(), records.empty() ? "<no record>" : records[0].message.c_str());
        std::exit(refusal.starts_with("Credential store unavailable: ") && logged && secret_kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "Credential store unavailable: ");
}

// A bus that takes the connection and then never says a word: the call gives up in time.
TEST(CredentialStoreWithoutService, ABusThatNeverAnswersDoesNotHoldTheCall) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The socket listens but nothing accepts: the system completes the connection from the backlog,
  // and the client then waits for a reply that does not come. The path is unlinked before the
  // bind, which would fail on an existing file. Exit code 2 means that the socket could not be set
  // up, 1 that the store behaved wrongly. The five extra seconds allow for a slow machine: with
  // the 20 seconds named in the message, the call must return in under 25.
  EXPECT_EXIT(
      {
        const std::string socket_path = "/tmp/vovivereVU-silent-bus-" + std::to_string(::getpid());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
        ::unlink(socket_path.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0)
          std::exit(2);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket_path).c_str(), 1);
        ::unsetenv("DISPLAY");
        const auto started = std::chrono::steady_clock::now();
        auto token = SecretServiceStore().read_token("steve");
        const auto waited = std::chrono::steady_clock::now() - started;
        ::unlink(socket_path.c_str());
        std::fprintf(stderr, "%s\n", token ? "found" : token.error().message.c_str());
        std::exit(!token && waited < kCredentialStoreTimeout + std::chrono::seconds(5) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "Credential store unavailable: the Secret Service did not answer within 20 seconds");
}

}  // namespace
}  // namespace vv
