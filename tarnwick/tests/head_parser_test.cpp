#include "http/head_parser.hpp"

#include <gtest/gtest.h>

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
  for (const auto& l : lines) EXPECT_EQ(parser.feed(l.line), l.kind) << l.line;
  EXPECT_EQ(parser.reason(), "All Right");
  EXPECT_EQ(parser.content_length(), 12u);
  EXPECT_EQ(parser.location(), "");
  EXPECT_EQ(parser.headers(), (HeaderList{{"content-LENGTH", "12"}, {"X-Empty", ""}}));
  EXPECT_EQ(header_value(parser.headers(), "Content-Length"), "12");
  EXPECT_EQ(header_value(parser.headers(), "location"), std::nullopt);
}

TEST(HeadParserTest, LengthThatIsNoNumberIsNone) {
  for (const char* value : {"", "12a", "-1", "1 2"}) {
    HeadParser parser;
    parser.feed("HTTP/1.1 200 OK\r\n");
    parser.feed(std::string("Content-Length: ") + value + "\r\n");
    EXPECT_EQ(parser.content_length(), std::nullopt) << value;
  }
}

}  // namespace
}  // namespace tarnwick::http
