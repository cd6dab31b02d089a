/*
 * Feeds response heads to HeadParser line by line and checks both the kind it reports for each
 * line and what it has gathered by the end of a head. The parser carries its state from line to
 * line, and a status line clears it, so one parser can take several heads in a row. A bad length
 * does not interrupt feeding but is kept as a fault to be asked for afterwards.
 */
#include "http/head_parser.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::http {
namespace {

using Line = HeadParser::Line;

TEST(HeadParserTest, EachStatusLineStartsANewHead) {
  HeadParser parser;
  const struct {
    const char* line;
    Line kind;
  } lines[] = {
      {"HTTP/1.1 301 Moved Permanently\r\n", Line::Status},
      {"Location: /next\r\n", Line::Field},
      {"Content-Length: 999\r\n", Line::Field},
      {"\r\n", Line::End},
      {"HTTP/1.1 100 Continue\r\n", Line::Status},
      {"\r\n", Line::End},
      {"HTTP/1.1 200 All Right \r\n", Line::Status},
      {"content-LENGTH:\t12 \r\n", Line::Field},
      {"X-Empty:\r\n", Line::Field},
      {":no name\r\n", Line::Other},
      {"\r\n", Line::End},
  };
  // Three heads pass through one parser, as with a redirect and an interim 100 answer. The checks
  // below see only the last one: neither the 999 nor the Location of the first head may remain.
  for (const auto& l : lines) EXPECT_EQ(parser.feed(l.line), l.kind) << l.line;
  EXPECT_EQ(parser.reason(), "All Right");
  EXPECT_EQ(parser.content_length(), 12u);
  EXPECT_EQ(parser.location(), "");
  // Names keep the case they were sent in, values lose surrounding blanks, and the line without a
  // name is left out.
  EXPECT_EQ(parser.headers(), (HeaderList{{"content-LENGTH", "12"}, {"X-Empty", ""}}));
  EXPECT_EQ(header_value(parser.headers(), "Content-Length"), "12");
  EXPECT_EQ(header_value(parser.headers(), "location"), std::nullopt);
}

// A head whose length cannot be taken at its word is malformed: it is no number, does not fit
// 64 bits, or two lengths disagree.
TEST(HeadParserTest, LengthsThatCannotBeTakenMakeTheHeadMalformed) {
  // 18446744073709551615 is the largest 64-bit value. The next two would wrap to 0 and 1 in
  // unchecked arithmetic and pass for small lengths. Where two lengths disagree, the first stays
  // readable beside the fault, so a length being present does not prove the head sound.
  const struct {
    std::vector<std::string> values;  // one Content-Length field each
    std::optional<std::uint64_t> length;
    std::optional<std::string> fault;
  } cases[] = {
      {{"12"}, 12, std::nullopt},
      {{"18446744073709551615"}, 18446744073709551615u, std::nullopt},
      {{"12", "12"}, 12, std::nullopt},
      {{"12, 12"}, 12, std::nullopt},
      {{"18446744073709551616"}, std::nullopt, "malformed response head: Content-Length 18446744073709551616"},
      {{"18446744073709551617"}, std::nullopt, "malformed response head: Content-Length 18446744073709551617"},
      {{"99999999999999999999999"}, std::nullopt, "malformed response head: Content-Length 99999999999999999999999"},
      {{"12", "13"}, 12, "malformed response head: two different Content-Length values"},
      {{"12, 13"}, 12, "malformed response head: two different Content-Length values"},
      {{""}, std::nullopt, "malformed response head: Content-Length "},
      {{"12a"}, std::nullopt, "malformed response head: Content-Length 12a"},
      {{"-1"}, std::nullopt, "malformed response head: Content-Length -1"},
      {{"1 2"}, std::nullopt, "malformed response head: Content-Length 1 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values.front());
    HeadParser parser;
    parser.feed("HTTP/1.1 200 OK\r\n");
    for (const auto& value : c.values) parser.feed("Content-Length: " + value + "\r\n");
    // The end of a malformed head is still reported as End, so a caller has to ask for the fault
    // itself.
    EXPECT_EQ(parser.feed("\r\n"), Line::End);
    EXPECT_EQ(parser.content_length(), c.length);
    EXPECT_EQ(parser.fault(), c.fault);
    // The next head starts sound.
    parser.feed("HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(parser.fault(), std::nullopt);
  }
}

}  // namespace
}  // namespace tarnwick::http
