// The dialog plugin against stand-in dialogs: what the page's arguments ask of the desktop's
// dialogs, and what their answers give the page.
#include "lib/plugins/dialog/dialog_plugin.hpp"

#include <gtest/gtest.h>

#include "lib/shell/main_loop_call.hpp"
#include "plugin_test_app.hpp"

namespace vv {
namespace {

using plugin_testing::call;
using plugin_testing::RecordingApp;
using Action = Dialogs::FileAction;
using Filters = std::vector<std::pair<std::string, std::vector<std::string>>>;

TEST(DialogPlugin, FileDialogsAreAskedForWhatThePageGave) {
  struct Case {
    const char* command;
    Json args;
    Action action;
    std::string title;
    bool multiple;
    std::optional<std::string> default_path;
    Filters filters;
  };
  const Case cases[] = {
      {"open", Json::object(), Action::open, "Open File", false, std::nullopt, {}},
      {"open", {{"directory", true}}, Action::open_folder, "Open Folder", false, std::nullopt, {}},
      {"open",
       {{"multiple", true},
        {"title", "Skin"},
        {"filters", {{{"name", "Pictures"}, {"extensions", {"png", "jpeg"}}}}}},
       Action::open,
       "Skin",
       true,
       std::nullopt,
       {{"Pictures", {"*.[pP][nN][gG]", "*.[jJ][pP][eE][gG]"}}}},
      // Saving picks one file, whatever the page asks.
      {"save",
       {{"multiple", true}, {"directory", true}, {"defaultPath", "/tmp/skin.png"}},
       Action::save,
       "Save File",
       false,
       "/tmp/skin.png",
       {}},
  };
  RecordingApp app;
  const Plugin dialog = make_dialog_plugin(std::make_shared<PickedFiles>());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    EXPECT_EQ(call(dialog, c.command, c.args, app), Answer(Json()));  // cancelled
    // The list is kept in a local because the reference below points into it.
    const auto requests = app.stand_in_dialogs().file_requests();
    ASSERT_FALSE(requests.empty());
    const Dialogs::FileRequest& asked = requests.back();
    EXPECT_EQ(asked.action, c.action);
    EXPECT_EQ(asked.title, c.title);
    EXPECT_EQ(asked.multiple, c.multiple);
    EXPECT_EQ(asked.default_path, c.default_path);
    EXPECT_EQ(asked.filters, c.filters);
  }
  // Arguments that cannot be read never reach a dialog.
  for (const Json& args :
       {Json{{"filters", "png"}}, Json{{"filters", {{{"name", "x"}}}}}, Json{{"title", 3}}}) {
    // The filters are a text instead of a list, a filter lacks its extensions, or the title is a
    // number.
    EXPECT_FALSE(call(dialog, "open", args, app)) << args.dump();
  }
  // One request for each case and none more, so the unreadable arguments above added nothing to
  // the record.
  EXPECT_EQ(app.stand_in_dialogs().file_requests().size(), std::size(cases));
}

// The plugin and the test share one PickedFiles, so the test can see which paths a dialog has
// admitted.
TEST(DialogPlugin, ChosenFilesAreAnsweredAndMayThenBeRead) {
  RecordingApp app;
  const auto picked = std::make_shared<PickedFiles>();
  const Plugin dialog = make_dialog_plugin(picked);
  app.stand_in_dialogs().answer_files_with(std::vector<std::string>{"/tmp/a.png", "/tmp/b.png"});
  EXPECT_EQ(call(dialog, "open", {{"multiple", true}}, app),
            Answer(Json({"/tmp/a.png", "/tmp/b.png"})));
  // Without "multiple" the page gets one path as a text, not a list with one element, and only the
  // first of the two chosen.
  EXPECT_EQ(call(dialog, "open", Json::object(), app), Answer(Json("/tmp/a.png")));
  EXPECT_TRUE(picked->admitted("/tmp/a.png"));
  // This path was admitted by the first call, which answered both files; the second call did not
  // take it back.
  EXPECT_TRUE(picked->admitted("/tmp/b.png"));
  EXPECT_FALSE(picked->admitted("/tmp/c.png"));
  // An empty choice counts as cancelled: the page gets null and not an empty list.
  app.stand_in_dialogs().answer_files_with(std::vector<std::string>{});
  EXPECT_EQ(call(dialog, "save", Json::object(), app), Answer(Json()));
}

// What the page leaves out gets a default: kind info, an empty title, and buttons that depend on
// the command, "Yes" and "No" for "ask" but "Ok" and "Cancel" for "confirm". The third row shows
// that the page's own labels replace them.
TEST(DialogPlugin, MessageDialogsAskWithTheirButtonsAndAnswerTheChoice) {
  struct Case {
    const char* command;
    Json args;
    Dialogs::MessageRequest asked;
  };
  using Kind = Dialogs::MessageKind;
  const Case cases[] = {
      {"ask", {{"message", "Quit?"}}, {Kind::info, "", "Quit?", "Yes", "No"}},
      {"confirm",
       {{"message", "Delete?"}, {"kind", "warning"}, {"title", "Skins"}},
       {Kind::warning, "Skins", "Delete?", "Ok", "Cancel"}},
      {"ask",
       {{"message", "Failed"}, {"kind", "error"}, {"okLabel", "Retry"}, {"cancelLabel", "Leave"}},
       {Kind::error, "", "Failed", "Retry", "Leave"}},
  };
  RecordingApp app;
  const Plugin dialog = make_dialog_plugin(std::make_shared<PickedFiles>());
  // Both choices are tried, since an answer that was always true or always false would pass with
  // just one of them.
  for (const bool accepted : {false, true}) {
    app.stand_in_dialogs().answer_messages_with(accepted);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
      EXPECT_EQ(call(dialog, c.command, c.args, app), Answer(Json(accepted)));
      // Only the newest request is looked at, because the record grows over both rounds. It is
      // copied, so it does not depend on the list it came from.
      const Dialogs::MessageRequest asked = app.stand_in_dialogs().message_requests().back();
      EXPECT_EQ(asked.kind, c.asked.kind);
      EXPECT_EQ(asked.title, c.asked.title);
      EXPECT_EQ(asked.message, c.asked.message);
      EXPECT_EQ(asked.accept, c.asked.accept);
      EXPECT_EQ(asked.refuse, c.asked.refuse);
    }
  }
  // The message has no default, unlike the title and the labels.
  EXPECT_EQ(call(dialog, "ask", Json::object(), app),
            reject("invalid args `message`: missing required key"));
}

// Both kinds of dialog must be refused with the same text when the event loop is not running.
TEST(DialogPlugin, AStoppedEventLoopRefusesTheDialogAtOnce) {
  RecordingApp app;
  app.set_main_loop_running(false);
  const Plugin dialog = make_dialog_plugin(std::make_shared<PickedFiles>());
  EXPECT_EQ(call(dialog, "open", Json::object(), app), reject(kMainLoopStopped));
  EXPECT_EQ(call(dialog, "confirm", {{"message", "Sure?"}}, app), reject(kMainLoopStopped));
  // The refusal comes before the dialogs are asked: neither kind has recorded a request.
  EXPECT_TRUE(app.stand_in_dialogs().file_requests().empty());
  EXPECT_TRUE(app.stand_in_dialogs().message_requests().empty());
}

}  // namespace
}  // namespace vv
