/*
 * Fixes the two texts of each error: display, a plain sentence, and debug, which names the error's
 * kind and shows its details. Errors are built through the factory functions of TarnwickError, and
 * both texts are compared exactly, so a change of wording or punctuation fails here. System errors
 * have their own tests, because their message comes either from the error code or from the error
 * itself.
 */
#include "error.hpp"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// One error with both expected texts. The debug text also labels a failed display check, since the
// rows have no names.
struct ErrorCase {
  TarnwickError error;
  std::string display;
  std::string debug;
};

// Display keeps a text as it is, while debug puts it in quotes and escapes it: the line break
// after "boom" stays a line break in one and becomes a backslash and an n in the other.
TEST(TarnwickErrorTest, DisplayAndDebugForms) {
  // The last rows add a source. It leaves display unchanged and appends url and reason to debug;
  // an empty url or an absent reason is left out. A kind without details, such as
  // UnsupportedArchitecture, gets parentheses only then. For UTF-8 errors, {3, 1} means one bad
  // byte after three valid ones, and a missing length means the input ended within a character.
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
      {TarnwickError::base64("Invalid padding"), "Invalid padding", R"(Base64("Invalid padding"))"},
      {TarnwickError::http(HttpError{"Couldn't connect to server", std::nullopt, "http://127.0.0.1:9/x"}),
       "Couldn't connect to server",
       R"(Http(HttpError { message: "Couldn't connect to server", url: "http://127.0.0.1:9/x" }))"},
      {TarnwickError::from_utf8(Utf8Error{3, 1}), "invalid utf-8 sequence of 1 bytes from index 3",
       "FromUTF8(FromUtf8Error { valid_up_to: 3 })"},
      {TarnwickError::from_utf8(Utf8Error{5, std::nullopt}), "incomplete utf-8 byte sequence from index 5",
       "FromUTF8(FromUtf8Error { valid_up_to: 5 })"},
      {TarnwickError::url_parse("relative URL without a base"), "relative URL without a base",
       R"(OAuthUrlParse("relative URL without a base"))"},
      {TarnwickError::timeout().with_source("http://127.0.0.1:9/x", "no data for 60000 ms"), "Timeout error",
       R"(Timeout(Elapsed, url: "http://127.0.0.1:9/x", reason: "no data for 60000 ms"))"},
      {TarnwickError::download("404 Not Found").with_source("http://127.0.0.1:9/x"),
       "Download failed with status code: 404 Not Found", R"(Download("404 Not Found", url: "http://127.0.0.1:9/x"))"},
      {TarnwickError::unsupported_architecture().with_source("", "no JVM"), "Unsupported architecture",
       R"(UnsupportedArchitecture(reason: "no JVM"))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display) << c.debug;
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

// The path and the code appear only in debug, so whoever shows display to a user must name the
// file separately.
TEST(TarnwickErrorTest, IoShowsTheSystemMessageAlone) {
  const auto error = TarnwickError::io(std::make_error_code(std::errc::no_such_file_or_directory), "/x/y");
  EXPECT_EQ(error.display(), "No such file or directory");
  EXPECT_EQ(error.debug(), R"(IO(Os { code: 2, message: "No such file or directory", path: "/x/y" }))");
}

// The error has a code, but its own message takes precedence over the system's text for that code.
// Debug marks the difference with Custom in place of Os.
TEST(TarnwickErrorTest, IoWithATextOfItsOwnShowsThatText) {
  const auto error = TarnwickError::io(IoError::invalid_utf8("/x/y.json"));
  EXPECT_EQ(error.display(), "stream did not contain valid UTF-8");
  // The code 84 in the debug text below is the Linux number of this error, so that text depends on
  // the platform.
  EXPECT_EQ(error.io_error()->code, std::make_error_code(std::errc::illegal_byte_sequence));
  EXPECT_EQ(error.debug(),
            R"(IO(Custom { code: 84, message: "stream did not contain valid UTF-8", path: "/x/y.json" }))");
}

}  // namespace
}  // namespace tarnwick
