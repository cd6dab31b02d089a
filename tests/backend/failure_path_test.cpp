// The log record of a failure about a file or folder names it, with the reader's reason for a
// document.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "error/page_rejection.hpp"
#include "helpers/list_files_recursive.hpp"
#include "helpers/optional_mods.hpp"
#include "minecraft/metadata/version_meta.hpp"
#include "support/recording_log.hpp"
#include "support/samples.hpp"
#include "util/json_file.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using tarnwick::testing::TempDir;

const std::string kLongName(300, 'n');  // past NAME_MAX

// Provokes failures on real paths and reads the log record that page_rejection writes for each.
// The path has to appear there in double quotes.
TEST(FailurePath, TheLogRecordNamesThePath) {
  TempDir temp;
  const fs::path broken = temp.path() / "broken.json";
  // The second line lacks a value: two spaces, "type" in columns 3 to 8, the colon in 9 and a
  // space in 10 put the unexpected brace in column 11. The temporary stream closes at the end of
  // the statement, so the text is on disk before a case reads it.
  std::ofstream(broken) << "{\"id\": \"1.20.1\",\n  \"type\": }";

  struct Case {
    std::string name;
    std::function<AppResult<>()> run;
    std::string named;  // in the log record
    // Left empty when there is no document to read and so no position to look for.
    std::string reason = {};
  };
  const std::vector<Case> cases = {
      {"a stored document that does not read",
       [&]() -> AppResult<> {
         auto meta = tarnwick::read_json_file<tarnwick::VersionMeta>(broken);
         // The readers return different value types, so each case passes on only the error.
         if (!meta) return fail(std::move(meta.error()));
         return {};
       },
       broken.string(), "line: 2, column: 11"},
      {"a mods folder whose name is too long",
       [&] { return apply_optional_mods(temp.path() / kLongName, {}); },
       (temp.path() / kLongName / "mods").string()},
      {"a folder listed whose name is too long",
       [&]() -> AppResult<> {
         auto files = list_files_recursive(temp.path() / kLongName);
         if (!files) return fail(std::move(files.error()));
         return {};
       },
       (temp.path() / kLongName).string()},
  };
  auto& log = testing::RecordingLog::get();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = c.run();
    ASSERT_FALSE(outcome);
    // Cleared after the run, so that the single record counted below is the one page_rejection
    // writes.
    log.clear();
    (void)page_rejection(outcome.error());
    ASSERT_EQ(log.records().size(), 1u);
    const std::string record = log.records()[0].message;
    EXPECT_NE(record.find("\"" + c.named + "\""), std::string::npos) << record;
    if (!c.reason.empty()) {
      EXPECT_NE(record.find(c.reason), std::string::npos) << record;
    }
  }
}

}  // namespace
}  // namespace vv
