/*
 * Runs fetch_json against a local test server to check what a caller gets for a good reply, an
 * error status, a body that does not decode and a server that is gone. The status is judged before
 * the body, and only a successful reply is decoded into the requested type. Failures come back as
 * results: Download for a status, Http for the rest, where a cause is present only if decoding
 * failed.
 */
#include "http/fetch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "minecraft/metadata/version_manifest.hpp"
#include "support/download_fixture.hpp"

namespace tarnwick::http {
namespace {

using testing::Reply;
using testing::TestServer;
using ::testing::HasSubstr;

// The adjacent literals join into one line of JSON without breaks. Tests also alter this text to
// make bodies that fail.
constexpr std::string_view kManifest =
    R"({"latest":{"release":"1.20.1","snapshot":"23w31a"},"versions":[)"
    R"({"id":"1.20.1","type":"release","url":"https://example.invalid/1.20.1.json",)"
    R"("time":"2023-06-12T13:25:51+00:00","releaseTime":"2023-06-12T13:25:51+00:00"}]})";

TEST(FetchJsonTest, DecodesTheBodyWholeOrInPieces) {
  TestServer server;
  server.serve("/manifest.json", Reply::json(std::string(kManifest)));
  // Pieces of 17 bytes cut through names and values, so the body has to be put together before it
  // can be decoded.
  server.serve("/chunked.json", Reply::json(std::string(kManifest)).chunked().in_pieces(17, {}));
  for (const char* path : {"/manifest.json", "/chunked.json"}) {
    auto manifest = fetch_json<VersionManifest>(server.url(path), *testing::loopback_client());
    ASSERT_TRUE(manifest) << manifest.error().debug();
    EXPECT_EQ(manifest->latest.release, "1.20.1");
    EXPECT_EQ(manifest->latest.snapshot, "23w31a");
    ASSERT_EQ(manifest->versions.size(), 1u);
    EXPECT_EQ(manifest->versions[0].release_time, "2023-06-12T13:25:51+00:00");
  }
}

TEST(FetchJsonTest, ErrorStatusFailsWhateverTheBody) {
  TestServer server;
  server.serve("/html", Reply::error(404));
  // This body would decode, so the status alone must cause the failure.
  server.serve("/json", Reply::json(std::string(kManifest), 500));
  const struct {
    const char* path;
    const char* debug;
  } cases[] = {
      {"/html", R"(Download("404 Not Found", url: ")"},
      {"/json", R"(Download("500 Internal Server Error", url: ")"},
  };
  for (const auto& c : cases) {
    auto manifest = fetch_json<VersionManifest>(server.url(c.path), *testing::loopback_client());
    ASSERT_FALSE(manifest) << c.path;
    // The table's text stops after the opening quote of the url, because the server's address is
    // known only at run time; the address and the closing characters are added here.
    EXPECT_EQ(manifest.error().debug(), c.debug + server.url(c.path) + "\")");
  }
}

TEST(FetchJsonTest, BodyThatDoesNotDecodeIsAnHttpErrorWithTheReadingErrorAsCause) {
  TestServer server;
  server.serve("/html", Reply::html(200, "<html>not json</html>"));
  // The document is complete, but the text after it must still make decoding fail.
  server.serve("/trailing", Reply::json(std::string(kManifest) + " x"));
  // "latest" lacks its snapshot, so valid JSON of the wrong shape is covered too.
  server.serve("/missing-field", Reply::json(R"({"latest":{"release":"1"},"versions":[]})"));
  for (const char* path : {"/html", "/trailing", "/missing-field"}) {
    SCOPED_TRACE(path);
    auto manifest = fetch_json<VersionManifest>(server.url(path), *testing::loopback_client());
    ASSERT_FALSE(manifest);
    const TarnwickError& error = manifest.error();
    ASSERT_EQ(error.kind(), TarnwickError::Kind::Http);
    EXPECT_EQ(error.display(), "error decoding response body");
    ASSERT_NE(error.http_error(), nullptr);
    ASSERT_TRUE(error.http_error()->cause.has_value());
    EXPECT_TRUE(error.http_error()->cause->has_position());
    EXPECT_EQ(error.http_error()->url, server.url(path));
    EXPECT_THAT(error.debug(), HasSubstr("source: Error("));
  }
}

TEST(FetchJsonTest, RequestThatCannotBeMadeIsAnHttpError) {
  int closed_port = 0;
  {
    // Takes the port of a server that ends with this block, so that nothing should be listening
    // there when the request is made.
    TestServer gone;
    closed_port = gone.port();
  }
  auto manifest = fetch_json<VersionManifest>(
      "http://127.0.0.1:" + std::to_string(closed_port) + "/manifest.json",
      *testing::loopback_client());
  ASSERT_FALSE(manifest);
  EXPECT_EQ(manifest.error().kind(), TarnwickError::Kind::Http);
  // No body was read, so there is no cause; this tells a failed connection from a failed decoding
  // of the same kind.
  EXPECT_EQ(manifest.error().http_error()->cause, std::nullopt);
}

}  // namespace
}  // namespace tarnwick::http
