// The client against answers whose framing or coding is broken or hostile, written byte by byte:
// a body is taken only when it ended where its framing and its coding say, a compressed body
// costs no more than what is taken of it, and a connection is reused only when nothing but its
// answers came on it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "http/client.hpp"
#include "support/download_fixture.hpp"
#include "support/gzip.hpp"
#include "support/kept_connection_server.hpp"
#include "support/raw_server.hpp"
#include "support/test_server.hpp"

namespace tarnwick::http {
namespace {

using namespace std::chrono_literals;
using testing::loopback_client;
using ::testing::HasSubstr;

std::string text_of(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += std::to_string(i) + " ";
  text.resize(size);
  return text;
}

// `data` as a zlib stream (Content-Encoding: deflate).
std::string zlib_stream(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

std::string half(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

std::string answer(std::string_view head_fields, std::string_view body) {
  return "HTTP/1.1 200 OK\r\n" + std::string(head_fields) + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// Every coding is decoded whole, across many windows of the transfer and whatever comes after
// the end of its stream.
TEST(HttpFramingTest, EveryCodingIsDecodedWhole) {
  const std::string text = text_of(3 << 20);
  const std::string zeros(3 << 20, '\0');
  const struct {
    const char* name;
    std::string encoding;
    std::string body;
    const std::string& decoded;
  } cases[] = {
      {"gzip", "gzip", testing::gzip(text), text},
      {"x-gzip", "x-gzip", testing::gzip(text), text},
      {"deflate", "deflate", zlib_stream(text), text},
      {"br", "br", testing::compressed_zeros("br", zeros.size()), zeros},
      {"zstd", "zstd", testing::compressed_zeros("zstd", zeros.size()), zeros},
      {"gzip followed by bytes of no stream", "gzip", testing::gzip(text) + "trailing", text},
      {"identity", "identity", text, text},
  };
  auto client = loopback_client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RawServer server(answer("Content-Encoding: " + c.encoding + "\r\n", c.body));
    auto response = client->send({.url = server.url("/x"), .compressed = true});
    ASSERT_TRUE(response) << response.error().debug();
    auto body = response->read_all({.max_bytes = 8 << 20});
    ASSERT_TRUE(body) << body.error().debug();
    EXPECT_TRUE(*body == c.decoded) << "the body arrived changed: " << body->size() << " bytes";
    EXPECT_LE(response->body_memory().peak_pending, kBodyWindow);
  }
}

// An answer whose framing or coding is broken is an error, never a body; a compressed body that
// decodes past the limit ends at the limit, with no more held than the window.
TEST(HttpFramingTest, BrokenOrHostileAnswersAreErrors) {
  const std::string text = text_of(1 << 20);
  const std::string gzipped = testing::gzip(text);
  const std::size_t kBomb = std::size_t{100} << 20;
  const struct {
    const char* name;
    std::string answer;
    std::string error;
  } cases[] = {
      {"gzip cut mid-stream", answer("Content-Encoding: gzip\r\n", gzipped.substr(0, 60)),
       "the response body ends inside its gzip stream"},
      {"gzip without its trailer", answer("Content-Encoding: gzip\r\n", gzipped.substr(0, gzipped.size() - 8)),
       "the response body ends inside its gzip stream"},
      {"br cut mid-stream",
       answer("Content-Encoding: br\r\n", half(testing::compressed_zeros("br", 512 << 10))),
       "the response body ends inside its br stream"},
      {"zstd cut mid-stream",
       answer("Content-Encoding: zstd\r\n", half(testing::compressed_zeros("zstd", 512 << 10))),
       "the response body ends inside its zstd stream"},
      {"bytes that are not gzip", answer("Content-Encoding: gzip\r\n", "plainly not gzip at all"),
       "the response body is not valid gzip data"},
      {"a coding the client does not know", answer("Content-Encoding: compress\r\n", "x"),
       "unsupported Content-Encoding: compress"},
      {"two codings", answer("Content-Encoding: gzip, br\r\n", "x"), "unsupported Content-Encoding: gzip br"},
      {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef",
       "malformed response head: two different Content-Length values"},
      {"a length past 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551617\r\n\r\nabcdef",
       "malformed response head: Content-Length 18446744073709551617"},
      {"gzip bomb", answer("Content-Encoding: gzip\r\n", testing::compressed_zeros("gzip", kBomb)),
       "response body larger than the limit of 1048576 bytes"},
      {"br bomb", answer("Content-Encoding: br\r\n", testing::compressed_zeros("br", kBomb)),
       "response body larger than the limit of 1048576 bytes"},
      {"zstd bomb", answer("Content-Encoding: zstd\r\n", testing::compressed_zeros("zstd", kBomb)),
       "response body larger than the limit of 1048576 bytes"},
  };
  auto client = loopback_client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RawServer server(c.answer);
    std::optional<TarnwickError> error;
    std::size_t peak = 0;
    auto response = client->send({.url = server.url("/x"), .compressed = true});
    if (!response) {
      error = response.error();
    } else {
      auto body = response->read_all({.max_bytes = 1 << 20});
      peak = response->body_memory().peak_pending;
      if (body) ADD_FAILURE() << body->size() << " bytes taken";
      if (!body) error = body.error();
    }
    if (!error) continue;
    EXPECT_EQ(error->kind(), TarnwickError::Kind::Http);
    EXPECT_THAT(error->debug(), HasSubstr(c.error));
    EXPECT_THAT(error->debug(), HasSubstr(server.url("/x")));
    EXPECT_LE(peak, kBodyWindow);
  }
}

// A body read whole on its way to its limit holds no more than the limit, whatever the sizes of
// its pieces: a string that doubles would hold nearly twice as much when it is refused.
TEST(HttpFramingTest, AWholeBodyOverItsLimitNeverHoldsMoreThanTheLimit) {
  const std::uint64_t kLimit = 4 << 20;
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    const std::string body = "[" + std::string(6 << 20, ' ');
    testing::RawServer server(compressed ? answer("Content-Encoding: gzip\r\n", testing::gzip(body))
                                         : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
    auto response = loopback_client()->send({.url = server.url("/x"), .compressed = compressed});
    ASSERT_TRUE(response) << response.error().debug();
    auto read = response->read_all({.max_bytes = kLimit});
    ASSERT_FALSE(read);
    EXPECT_THAT(read.error().debug(), HasSubstr("response body larger than the limit of 4194304 bytes"));
    EXPECT_GT(response->body_memory().peak_whole_body, kLimit / 2);
    EXPECT_LE(response->body_memory().peak_whole_body, kLimit);
  }
}

// A redirect's body is never decoded: only its head counts. Taken as sent, it fits the window,
// so its connection serves the next step.
TEST(HttpFramingTest, ARedirectsBodyIsNotDecoded) {
  for (const std::string& body : {std::string("not gzip, and not read as gzip"),
                                  testing::compressed_zeros("gzip", std::size_t{100} << 20)}) {
    testing::KeptConnectionServer server([&](std::string_view head, int) {
      if (head.starts_with("GET /there ")) return testing::Exchange{answer("", "arrived")};
      return testing::Exchange{"HTTP/1.1 302 Found\r\nLocation: /there\r\nContent-Encoding: gzip\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body};
    });
    auto response = loopback_client()->send({.url = server.url("/x"), .compressed = true});
    ASSERT_TRUE(response) << response.error().debug();
    EXPECT_EQ(response->head().status, 200);
    EXPECT_EQ(response->read_all(), "arrived");
    EXPECT_EQ(server.connections(), 1);
  }
}

// Bytes that come on a kept connection after its answer ended belong to no request: the
// connection is not used again, and every request gets its own answer.
TEST(HttpFramingTest, BytesAfterAnAnswerAreNeverTakenForTheNextOne) {
  const auto own = [](std::string_view head) {
    const auto path = head.substr(4, head.find(' ', 4) - 4);
    return "answer to " + std::string(path);
  };
  const struct {
    const char* name;
    std::function<testing::Exchange(std::string_view head)> exchange;
    bool stray_later = true;  // sent apart from the answer
  } cases[] = {
      {"a second answer after one with a length",
       [&](std::string_view head) {
         const std::string body = own(head);
         return testing::Exchange{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
                                  "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstray"};
       }},
      {"a second answer after a chunked one",
       [&](std::string_view head) {
         const std::string body = own(head);
         char size[16];
         std::snprintf(size, sizeof size, "%zx", body.size());
         return testing::Exchange{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) + "\r\n" +
                                      body + "\r\n0\r\n\r\n",
                                  "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstray"};
       }},
      {"bytes sent with the answer",
       [&](std::string_view head) {
         const std::string body = own(head);
         return testing::Exchange{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
                                  "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstray"};
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::KeptConnectionServer server([&](std::string_view head, int) { return c.exchange(head); });
    auto client = loopback_client();
    for (int i = 0; i < 4; ++i) {
      const std::string path = "/" + std::to_string(i);
      auto response = client->get(server.url(path));
      ASSERT_TRUE(response) << response.error().debug();
      EXPECT_EQ(response->read_all(), "answer to " + path);
      // The stray bytes have come before the next request.
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      while (c.stray_later && server.strays_sent() < i + 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    }
  }
}

// A kept connection on which nothing more came serves the next request.
TEST(HttpFramingTest, AConnectionWithNothingMoreOnItIsReused) {
  testing::KeptConnectionServer server([](std::string_view, int) {
    return testing::Exchange{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};
  });
  auto client = loopback_client();
  for (int i = 0; i < 3; ++i) {
    auto response = client->get(server.url("/"));
    ASSERT_TRUE(response) << response.error().debug();
    EXPECT_EQ(response->read_all(), "ok");
  }
  EXPECT_EQ(server.heads().size(), 3u);
  EXPECT_EQ(server.connections(), 1);
}

}  // namespace
}  // namespace tarnwick::http
