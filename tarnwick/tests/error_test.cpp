#include "error.hpp"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

struct ErrorCase {
  TarnwickError error;
  std::string display;
  std::string debug;
};

TEST(TarnwickErrorTest, DisplayAndDebugForms) {
  const ErrorCase cases[] = {
      {TarnwickError::unknown_version("Vanilla"), "Unknown Vanilla version", R"(UnknownVersion("Vanilla"))"},
      {TarnwickError::unknown_version("Fabric Loader"), "Unknown Fabric Loader version",
       R"(UnknownVersion("Fabric Loader"))"},
      {TarnwickError::not_found("Java gamecore"), "Java gamecore not found", R"(NotFound("Java gamecore"))"},
      {TarnwickError::parse("Invalid artifact format: a"), "Could not parse: Invalid artifact format: a",
       R"(Parse("Invalid artifact format: a"))"},
      {TarnwickError::take("Child -> stdout"), "Could not take optional value: Child -> stdout",
       R"(Take("Child -> stdout"))"},
      {TarnwickError::download("Connection dead, no data for 3 seconds."),
       "Download failed with status code: Connection dead, no data for 3 seconds.",
       R"(Download("Connection dead, no data for 3 seconds."))"},
      {TarnwickError::timeout(), "Timeout error", "Timeout(Elapsed)"},
      {TarnwickError::authentication(""), "", R"(Authentication(""))"},
      {TarnwickError::malformed_token("x"), "Malformed token: x", R"(MalformedToken("x"))"},
      {TarnwickError::fail("Processor failed: \"boom\"\n"), "Operation failed: Processor failed: \"boom\"\n",
       R"(Fail("Processor failed: \"boom\"\n"))"},
      {TarnwickError::unsupported_architecture(), "Unsupported architecture", "UnsupportedArchitecture"},
      {TarnwickError::strip_prefix(), "prefix not found", "StripPrefix(StripPrefixError)"},
      {TarnwickError::json(json::Error{"missing field `id`", 1, 2}), "missing field `id` at line 1 column 2",
       R"(Json(Error("missing field `id`", line: 1, column: 2)))"},
      {TarnwickError::zip("invalid Zip archive"), "invalid Zip archive", R"(Zip("invalid Zip archive"))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display) << c.debug;
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

TEST(TarnwickErrorTest, IoShowsTheSystemMessageAlone) {
  const auto error = TarnwickError::io(std::make_error_code(std::errc::no_such_file_or_directory), "/x/y");
  EXPECT_EQ(error.display(), "No such file or directory");
  EXPECT_EQ(error.debug(), R"(IO(Os { code: 2, message: "No such file or directory", path: "/x/y" }))");
}

}  // namespace
}  // namespace tarnwick
