/*
 * Checks the text form of a log record and the route a record takes to the recorder. The first
 * test formats messages directly, the second sends them through spdlog and through vv::log and
 * reads back what was recorded.
 */
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <regex>

#include "lib/base/log.hpp"
#include "support/recording_log.hpp"

namespace vv {
namespace {

TEST(LogRecordTest, OneLineInTheRecordForm) {
  struct Case {
    std::string message;
    std::string written;
  };
  const Case cases[] = {
      {"Starting launcher", "Starting launcher"},
      {"two\nlines", "two\\nlines"},
      {"carriage\r\nreturn", "carriage\\r\\nreturn"},
      {"", ""},
      {"tab\tstays", "tab\tstays"},
  };
  // The dot does not match a line break, so a raw one in the message would fail the match. Group 7
  // is the message, after six groups for date and time.
  const std::regex form(
      R"(^\[(\d{4})-(\d\d)-(\d\d)\]\[(\d\d):(\d\d):(\d\d)\]\[redovuravi_zez\]\[INFO\] (.*)$)");
  for (const Case& c : cases) {
    const std::string line = log::format_record(log::kMain, "INFO", c.message);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, form)) << line;
    EXPECT_EQ(parts[7].str(), c.written);
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

TEST(LogRecordTest, TheEnginesRecordsReachTheSameTargetsAndDebugIsDropped) {
  auto& recorded = testing::RecordingLog::get();
  // The recorder is shared, so records of earlier tests must go before counting.
  recorded.clear();
  spdlog::info("engine record");
  spdlog::debug("engine detail");
  log::info(log::kCommands, "command record");
  const auto records = recorded.records();
  // Three calls leave two records, because the debug one is dropped.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].message, "engine record");
  EXPECT_EQ(records[0].level, "INFO");
  EXPECT_EQ(records[1],
            (testing::LogRecord{std::string(log::kCommands), "INFO", "command record"}));
}

}  // namespace
}  // namespace vv
