/*
 * Checks the two texts an application error carries and where each of them goes. The display text
 * is the plain one that `page_rejection` returns as a JSON string; the debug text names the
 * wrapped error and goes into a log record. A table pins both texts, a second test the error's
 * kind, and the rest follow errors through `page_rejection`. Those share one recording log and
 * therefore clear it first.
 */
#include "error/app_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "error/page_rejection.hpp"
#include "lib/base/log.hpp"
#include "support/recording_log.hpp"

namespace vv {
namespace {

struct TextCase {
  std::string name;
  // Filled from engine, I/O, prefix and framework errors as well as from `AppError` factories, so
  // the implicit conversions to `AppError` are part of what the table exercises.
  AppError error;
  std::string display;
  std::string debug;
};

TEST(AppError, DisplayAndDebugTexts) {
  // A path follows in parentheses, and as a `path` field, only when there is one. With ENOENT and
  // "/p/mods/a.jar" the display ends in "(os error 2) (/p/mods/a.jar)"; the engine's own I/O
  // errors leave out the "(os error 2)" part but have the same debug form inside `Launcher(...)`.
  // Error numbers and system messages are those of Linux.
  const std::vector<TextCase> cases = {
      {"general", AppError::general("Invalid path"), "Invalid path", R"(General("Invalid path"))"},
      {"general escapes", AppError::general("a \"b\"\n\\"), "a \"b\"\n\\",
       R"(General("a \"b\"\n\\"))"},
      {"engine download", tarnwick::TarnwickError::download("404 Not Found"),
       "Download failed with status code: 404 Not Found", R"(Launcher(Download("404 Not Found")))"},
      {"engine timeout", tarnwick::TarnwickError::timeout(), "Timeout error",
       "Launcher(Timeout(Elapsed))"},
      {"engine io error beside its path",
       tarnwick::TarnwickError::io(std::make_error_code(std::errc::no_space_on_device),
                                   "/data/assets/objects/ab/ab12"),
       "No space left on device (/data/assets/objects/ab/ab12)",
       R"(Launcher(IO(Os { code: 28, message: "No space left on device", path: "/data/assets/objects/ab/ab12" })))"},
      {"engine io error with its own text beside its path",
       tarnwick::TarnwickError::io(tarnwick::IoError::invalid_utf8("/data/versions/x/x.json")),
       "stream did not contain valid UTF-8 (/data/versions/x/x.json)",
       R"(Launcher(IO(Custom { code: 84, message: "stream did not contain valid UTF-8", path: "/data/versions/x/x.json" })))"},
      {"engine io error without a path",
       tarnwick::TarnwickError::io(std::make_error_code(std::errc::no_such_file_or_directory)),
       "No such file or directory", R"(Launcher(IO(Os { code: 2, message: "No such file or directory" })))"},
      {"os error beside its path",
       AppError::io(std::error_code(ENOENT, std::system_category()), "/p/mods/a.jar"),
       "No such file or directory (os error 2) (/p/mods/a.jar)",
       R"(IO(Os { code: 2, message: "No such file or directory", path: "/p/mods/a.jar" }))"},
      {"os error, generic category",
       AppError::io(std::make_error_code(std::errc::permission_denied), "/p/config"),
       "Permission denied (os error 13) (/p/config)",
       R"(IO(Os { code: 13, message: "Permission denied", path: "/p/config" }))"},
      {"os error without a path", AppError::io(std::error_code(EIO, std::system_category()), {}),
       "Input/output error (os error 5)", R"(IO(Os { code: 5, message: "Input/output error" }))"},
      {"io error with its own text beside its path", tarnwick::IoError::invalid_utf8("a.txt"),
       "stream did not contain valid UTF-8 (a.txt)",
       R"(IO(Custom { code: 84, message: "stream did not contain valid UTF-8", path: "a.txt" }))"},
      {"strip prefix", tarnwick::StripPrefixError{}, "prefix not found",
       "StripPrefix(StripPrefixError(()))"},
      {"framework", FrameworkError{"the window is gone"}, "the window is gone",
       R"(Framework("the window is gone"))"},
  };
  // `EXPECT` and the trace let one run report each wrong case by its name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

TEST(AppError, KindFollowsTheWrappedError) {
  // The outer kind tells only which error is wrapped: a not-found error of the engine is
  // `Launcher` here.
  EXPECT_EQ(AppError(tarnwick::TarnwickError::not_found("x")).kind(), AppError::Kind::Launcher);
  EXPECT_EQ(AppError(FrameworkError{"x"}).kind(), AppError::Kind::Framework);
  EXPECT_EQ(AppError::io(std::error_code(EIO, std::system_category()), "x").kind(), AppError::Kind::IO);
  EXPECT_EQ(AppError(tarnwick::StripPrefixError{}).kind(), AppError::Kind::StripPrefix);
  EXPECT_EQ(AppError::general("x").kind(), AppError::Kind::General);
}

TEST(PageRejection, LogsOneErrorRecordAndGivesTheDisplayTextAsAString) {
  auto& log = testing::RecordingLog::get();
  log.clear();
  const Json answer = page_rejection(AppError::general("Invalid minecraft version format"));
  ASSERT_TRUE(answer.is_string());
  EXPECT_EQ(answer.get<std::string>(), "Invalid minecraft version format");
  // Comparing the whole list also rules out a second record.
  const std::vector<testing::LogRecord> expected = {
      {std::string(log::kError), "ERROR", R"(Error: General("Invalid minecraft version format"))"}};
  EXPECT_EQ(log.records(), expected);
}

TEST(PageRejection, EngineErrorReachesThePageUnchanged) {
  auto& log = testing::RecordingLog::get();
  log.clear();
  const Json answer =
      page_rejection(tarnwick::TarnwickError::download("500 Internal Server Error"));
  // Wrapping adds nothing to the page's text; only the log shows the `Launcher(...)` around it.
  EXPECT_EQ(answer, Json("Download failed with status code: 500 Internal Server Error"));
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].message, R"(Error: Launcher(Download("500 Internal Server Error")))");
}

TEST(PageRejection, TextThatIsNotUtf8IsRepairedSoTheAnswerCanBeWritten) {
  testing::RecordingLog::get().clear();
  const Json answer =
      page_rejection(AppError::io(std::error_code(ENOENT, std::system_category()), "caf\xE9"));
  // 0xE9 opens a three-byte UTF-8 sequence, but ")" follows, so that one byte becomes U+FFFD (EF
  // BF BD) and the bracket survives. Left as it was, the string could not be written as valid
  // JSON.
  EXPECT_EQ(answer.dump(), "\"No such file or directory (os error 2) (caf\xEF\xBF\xBD)\"");

  const Json repaired = page_rejection(AppError::general("bad \xff name \xc3"));
  // 0xFF is valid nowhere in UTF-8, and 0xC3 lacks its second byte at the end of the text; each
  // gives one U+FFFD.
  EXPECT_EQ(repaired.get<std::string>(), "bad \xEF\xBF\xBD name \xEF\xBF\xBD");
  EXPECT_NO_THROW((void)repaired.dump());
}

}  // namespace
}  // namespace vv
