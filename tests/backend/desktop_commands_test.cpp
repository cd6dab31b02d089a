// The page commands that reach the desktop beside the window (the file manager, the user's
// folders, the credential store), against stand-ins of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "http/client.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/own_commands/own_commands.hpp"
#include "lib/plugins/opener/opener_plugin.hpp"
#include "lib/plugins/platform_plugins.hpp"
#include "plugin_test_app.hpp"
#include "support/recording_log.hpp"

namespace vv {
namespace {

using plugin_testing::call;
using plugin_testing::RecordingApp;

// A single "path" and a list of "paths" both reach the desktop as one list per call.
TEST(DesktopCommands, RevealShowsAbsolutePathsInTheFileManager) {
  RecordingApp app;
  const Plugin opener = make_opener_plugin();
  EXPECT_EQ(call(opener, "reveal_item_in_dir", {{"path", "/tmp/skin.png"}}, app), Answer(Json()));
  EXPECT_EQ(call(opener, "reveal_item_in_dir", {{"paths", {"/tmp/a", "/tmp/b"}}}, app),
            Answer(Json()));
  // One relative path refuses the whole call: "/tmp/a" is not shown either, as the list of
  // revealed files below confirms.
  EXPECT_EQ(call(opener, "reveal_item_in_dir", {{"paths", {"/tmp/a", "b"}}}, app),
            reject("path must be absolute: b"));
  EXPECT_EQ(call(opener, "reveal_item_in_dir", Json::object(), app),
            reject("invalid args `path`: missing required key"));
  EXPECT_EQ(app.stand_in_desktop().revealed(),
            (std::vector<std::vector<std::string>>{{"/tmp/skin.png"}, {"/tmp/a", "/tmp/b"}}));
  app.stand_in_desktop().fail_with("failed to reveal the files: no file manager");
  EXPECT_EQ(call(opener, "reveal_item_in_dir", {{"path", "/tmp/a"}}, app),
            reject("failed to reveal the files: no file manager"));
}

// The page's words are mapped to the desktop's folders: "picture" asks for UserFolder::pictures.
// No folder is set for "video", which gives a refusal and not an empty path.
TEST(DesktopCommands, TheUsersFoldersComeFromTheDesktop) {
  RecordingApp app;
  app.stand_in_desktop().set_user_folder(UserFolder::download, "/home/steve/Téléchargements");
  app.stand_in_desktop().set_user_folder(UserFolder::pictures, "/home/steve/Images");
  const Plugin path = make_path_plugin();
  // Without a second argument the page's "path" is null, which must give the folder itself;
  // "skins" is joined below it.
  const auto resolve = [&](const std::string& directory, Json below = nullptr) {
    return call(path, "resolve_directory", Json{{"directory", directory}, {"path", below}}, app);
  };
  EXPECT_EQ(resolve("download"), Answer(Json("/home/steve/Téléchargements")));
  EXPECT_EQ(resolve("picture", "skins"), Answer(Json("/home/steve/Images/skins")));
  EXPECT_EQ(resolve("video"), reject("the video directory is not known on this system"));
}

// The credential commands on a store that fails: the store's text for the page, and for a token
// that cannot be kept a log record with the user name, never the token.
TEST(DesktopCommands, AFailingCredentialStoreRefusesWithItsText) {
  auto& log = testing::RecordingLog::get();
  // The recorder is shared by the whole test program, so records left by earlier tests would spoil
  // the counts below.
  log.clear();
  RecordingApp app;
  auto store = std::make_shared<testing::StandInCredentialStore>();
  app.set_credential_store(store);
  // Declared before the command table and so destroyed after it, because the commands are built on
  // this client.
  const auto client = tarnwick::http::Client::create();
  // The permission table is empty and there are no plugins, so these commands must be reachable
  // without a grant.
  CommandTable commands(app, PermissionTable{}, {}, own_commands(*client));
  const auto call_own = [&](std::string command, Json args) {
    testing::AnswerBox box;
    commands.dispatch(box.call(std::move(command), std::move(args)));
    // If no answer arrives in time, this text takes its place. It matches none of the
    // expectations, so the missing answer shows up as a failure.
    return box.wait().value_or(reject("no answer"));
  };
  EXPECT_EQ(call_own("credential_set", {{"username", "steve"}, {"token", "secret-1"}}),
            Answer(Json()));
  EXPECT_EQ(call_own("credential_get", {{"username", "steve"}}), Answer(Json("secret-1")));
  // Storing and reading a token successfully leaves nothing in the log.
  EXPECT_TRUE(log.records().empty());

  const std::string text = "Credential store unavailable: the keyring is locked";
  store->fail_with(text);
  // The first token was stored, but a failing store must give its error and not an older value.
  EXPECT_EQ(call_own("credential_get", {{"username", "steve"}}), reject(text));
  EXPECT_EQ(call_own("credential_set", {{"username", "steve"}, {"token", "secret-2"}}),
            reject(text));
  EXPECT_EQ(call_own("credential_delete", {{"username", "steve"}}), reject(text));
  // Three calls failed, yet only the one that stores a token leaves a record. Comparing the whole
  // message also proves that the token is not in it.
  const auto records = log.records_for(log::kCommands);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "ERROR");
  EXPECT_EQ(records[0].message, "Could not store the token of steve: " + text);
}

}  // namespace
}  // namespace vv
