/*
 * Checks the option table code from splitting words to the exact text of refusals and usage. One
 * table covers text, optional text, flags, callbacks and four integer types, all bound to the
 * fields of a `Settings` object. Most cases go through `read`, which parses into fresh settings
 * and returns either those or the refusal. The remaining tests call `store`, `parse` and `usage`
 * directly, where the state left behind or the form of the arguments matters.
 */
#include "command_line/options.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::command_line {
namespace {

// Holds one field per option. The defaulted comparison covers every field, so an accepted case
// also proves that options not given kept their defaults.
struct Settings {
  unsigned rounds = 3;
  long offset = 0;
  int exit_code = 0;
  std::uint64_t size = 0;
  std::string name = "default";
  // Starts out absent, which tells "--request=" (present but empty) from no option at all.
  std::optional<std::string> request{};
  std::string host = "localhost";
  std::string platform = "linux";
  bool wait = false;
  bool operator==(const Settings&) const = default;
};

// The rows hold pointers and references into `s`, so `s` must stay in place for as long as the
// table is used. Row 0 has to remain "--rounds", because a later test picks it by index.
std::vector<Option> options(Settings& s) {
  return {
      {"--rounds", &s.rounds, "N", "how many rounds"},
      {"--offset", &s.offset},
      {"--exit-code", &s.exit_code, "CODE"},
      {"--size", &s.size, "BYTES"},
      {"--name", &s.name},
      {"--request", &s.request, "FILE"},
      {"--host", non_empty(s.host), "HOST"},
      {"--platform",
       [&s](const std::string& value) {
         // Returning false before the assignment leaves the platform as it was, and `store` turns
         // it into a refusal without a reason in brackets.
         if (value != "linux" && value != "windows") return false;
         s.platform = value;
         return true;
       },
       "windows|linux"},
      {"--wait", &s.wait, {}, "wait for the end"},
  };
}

// The settings after reading `arguments`, or the refusal.
std::expected<Settings, std::string> read(const std::vector<const char*>& arguments) {
  // The table points at this local object; it is returned by value after parsing has finished,
  // when the table is no longer needed.
  Settings settings;
  const auto table = options(settings);
  if (auto parsed = parse(table, arguments); !parsed) return std::unexpected(parsed.error());
  return settings;
}

struct Accepted {
  std::vector<const char*> arguments;
  Settings expected;
};

TEST(CommandLineOptions, ReadsEveryKindInBothForms) {
  // The limits of each type are read in full, and "007" is decimal 7. A value in the next word may
  // begin with a dash: "--offset" takes the negative number, and "--name" swallows "--wait", so
  // `wait` stays false.
  const std::vector<Accepted> cases = {
      {{}, {}},
      {{"--rounds=5"}, {.rounds = 5}},
      {{"--rounds", "5"}, {.rounds = 5}},
      {{"--rounds=007"}, {.rounds = 7}},
      {{"--rounds=4294967295"}, {.rounds = 4294967295u}},
      {{"--rounds=1", "--rounds=2"}, {.rounds = 2}},
      {{"--offset=-3"}, {.offset = -3}},
      {{"--offset", "-9223372036854775808"}, {.offset = INT64_MIN}},
      {{"--exit-code=-1"}, {.exit_code = -1}},
      {{"--size=18446744073709551615"}, {.size = UINT64_MAX}},
      {{"--name="}, {.name = ""}},
      {{"--name", ""}, {.name = ""}},
      {{"--name=a=b"}, {.name = "a=b"}},
      {{"--name", "--wait"}, {.name = "--wait"}},
      {{"--request="}, {.request = ""}},
      {{"--request", "r.json"}, {.request = "r.json"}},
      {{"--host=example.org"}, {.host = "example.org"}},
      {{"--platform", "windows"}, {.platform = "windows"}},
      {{"--wait"}, {.wait = true}},
      {{"--wait", "--rounds=1"}, {.rounds = 1, .wait = true}},
  };
  for (const Accepted& c : cases) {
    // Adds the arguments to a failure message, since all cases share the same assertions.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const auto settings = read(c.arguments);
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_TRUE(*settings == c.expected);
  }
}

// Pairs a command line with the whole refusal text, which is compared character by character.
struct Refused {
  std::vector<const char*> arguments;
  std::string error;
};

TEST(CommandLineOptions, RefusesWhatDoesNotReadWithTheReason) {
  // The range of a 32-bit `unsigned`, whose upper end is 4294967295; the next number up,
  // 4294967296, must be refused.
  const std::string rounds_range = "(a whole number from 0 to 4294967295)";
  // The double spaces are meant. For "--rounds=" the empty value stands between two separators,
  // and for "--rounds= 5" the value brings its own space. Options read by a callback have no range
  // to show, so their line ends with the value. For "--colour=red" the message names the option
  // without its value.
  const std::vector<Refused> cases = {
      {{"--rounds=abc"}, "bad value for --rounds: abc " + rounds_range},
      {{"--rounds=5x"}, "bad value for --rounds: 5x " + rounds_range},
      {{"--rounds", "x5"}, "bad value for --rounds: x5 " + rounds_range},
      {{"--rounds=-1"}, "bad value for --rounds: -1 " + rounds_range},
      {{"--rounds=4294967296"}, "bad value for --rounds: 4294967296 " + rounds_range},
      {{"--rounds="}, "bad value for --rounds:  " + rounds_range},
      {{"--rounds= 5"}, "bad value for --rounds:  5 " + rounds_range},
      {{"--rounds=5 "}, "bad value for --rounds: 5  " + rounds_range},
      {{"--rounds=+5"}, "bad value for --rounds: +5 " + rounds_range},
      {{"--rounds=0x10"}, "bad value for --rounds: 0x10 " + rounds_range},
      {{"--rounds=1.5"}, "bad value for --rounds: 1.5 " + rounds_range},
      {{"--offset=9223372036854775808"},
       "bad value for --offset: 9223372036854775808 (a whole number from -9223372036854775808 to "
       "9223372036854775807)"},
      {{"--exit-code=2147483648"},
       "bad value for --exit-code: 2147483648 (a whole number from -2147483648 to 2147483647)"},
      {{"--size=-1"}, "bad value for --size: -1 (a whole number from 0 to 18446744073709551615)"},
      {{"--size=18446744073709551616"},
       "bad value for --size: 18446744073709551616 (a whole number from 0 to "
       "18446744073709551615)"},
      {{"--host="}, "bad value for --host: "},
      {{"--platform=beos"}, "bad value for --platform: beos"},
      {{"--rounds"}, "--rounds needs N"},
      {{"--offset"}, "--offset needs N"},
      {{"--name"}, "--name needs TEXT"},
      {{"--wait=1"}, "--wait takes no value"},
      {{"--wait="}, "--wait takes no value"},
      {{"--colour"}, "unknown option --colour"},
      {{"--colour=red"}, "unknown option --colour"},
      {{"rounds=5"}, "unknown option rounds"},
      {{"-rounds=5"}, "unknown option -rounds"},
      {{"--Rounds=5"}, "unknown option --Rounds"},
      {{"--rounds=1", "--bogus"}, "unknown option --bogus"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const auto settings = read(c.arguments);
    // Stops the case here, because the next line may read the error only when there is one.
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error(), c.error);
  }
}

TEST(CommandLineOptions, ARefusedNumberLeavesItsTargetAsItWas) {
  Settings settings;
  const auto table = options(settings);
  // One value for each way to fail: a trailing character, a sign on an unsigned type, a number
  // above 4294967295 and no digits at all. "7x" is the telling one, since its 7 is converted
  // before the leftover "x" is noticed and still must not reach `rounds`.
  for (const char* value : {"7x", "-1", "99999999999", ""}) {
    EXPECT_FALSE(store(table[0], value)) << value;
    EXPECT_EQ(settings.rounds, 3u) << value;
  }
}

TEST(CommandLineOptions, ARequiredOptionMustBeGiven) {
  std::string data_dir;
  bool wait = false;
  const std::vector<Option> table = {
      {.name = "--data-dir", .target = non_empty(data_dir), .value = "DIR", .required = true},
      {.name = "--wait", .target = &wait},
  };
  const struct {
    std::vector<const char*> arguments;
    std::string error;  // empty: accepted
  } cases[] = {
      {{"--data-dir", "d"}, ""},
      {{"--wait", "--data-dir=d"}, ""},
      {{}, "--data-dir is required"},
      {{"--wait"}, "--data-dir is required"},
      {{"--data-dir="}, "bad value for --data-dir: "},
  };
  // `data_dir` is shared by the cases and still holds "d" when the empty command line is tried.
  // That one is refused all the same, because what counts is whether the option was given in this
  // call, not what its target holds.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const auto parsed = parse(table, c.arguments);
    // Maps success to an empty string so that accepted and refused cases share one comparison.
    EXPECT_EQ(parsed ? "" : parsed.error(), c.error);
  }
}

TEST(CommandLineOptions, MainArgumentsLeaveTheProgramNameOut) {
  Settings settings;
  const auto table = options(settings);
  // The count of 2 includes the first entry, so a single word, "--rounds=4", is left to parse.
  const char* argv[] = {"--rounds=9", "--rounds=4", nullptr};
  ASSERT_TRUE(parse(table, 2, argv));
  EXPECT_EQ(settings.rounds, 4u);
  // With a count of 1 nothing remains to parse. Were the name read as well, "probe" would be
  // refused as an unknown option.
  const char* named[] = {"probe", nullptr};
  EXPECT_TRUE(parse(table, 1, named));
}

TEST(CommandLineOptions, UsageListsEveryOptionAndItsHelp) {
  Settings settings;
  const auto table = options(settings);
  // Rows without a value name fall back to one chosen by type: "N" for `--offset`, "TEXT" for
  // `--name`. The flag shows none, and the two rows with help text are the only ones to get a line
  // below.
  EXPECT_EQ(
      usage("probe", table),
      "usage: probe [--rounds N] [--offset N] [--exit-code CODE] [--size BYTES] [--name TEXT] "
      "[--request FILE] [--host HOST] [--platform windows|linux] [--wait]\n"
      "  --rounds  how many rounds\n"
      "  --wait  wait for the end\n");
  std::string data_dir;
  const std::vector<Option> required = {
      {.name = "--data-dir", .target = non_empty(data_dir), .value = "DIR", .required = true}};
  // A required option stands without brackets, and with no help text the result is the first line
  // alone.
  EXPECT_EQ(usage("install_probe", required), "usage: install_probe --data-dir DIR\n");
}

}  // namespace
}  // namespace tarnwick::command_line
