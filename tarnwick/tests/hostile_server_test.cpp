// The engine's requests against a server that answers badly on purpose: each answer must end,
// stay within its limits and fail with an error whose debug form names the address and why.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "http/downloader.hpp"
#include "http/fetch.hpp"
#include "minecraft/metadata/version_manifest.hpp"
#include "support/download_fixture.hpp"

namespace tarnwick::http {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::EventLog;
using testing::Reply;
using testing::TestServer;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// At a little over 200 bytes this fits the document limit, so a case serving it can fail only for
// how it is sent or where it is fetched from.
constexpr std::string_view kManifest =
    R"({"latest":{"release":"1.20.1","snapshot":"23w31a"},"versions":[)"
    R"({"id":"1.20.1","type":"release","url":"https://example.invalid/1.20.1.json",)"
    R"("time":"2023-06-12T13:25:51+00:00","releaseTime":"2023-06-12T13:25:51+00:00"}]})";

// The expected error texts in the table spell out 1000 and 22, so a change to either constant has
// to be made there too.
constexpr std::uint64_t kDocumentLimit = 1000;
constexpr std::uint64_t kDeclaredSize = 22;

std::string filler(std::size_t size) { return std::string(size, 'x'); }

// Limits set small: documents of 1000 bytes, bodies of at least 1000 bytes a second once a
// second has passed.
std::shared_ptr<Client> small_limits_client() {
  // The idle timeout is longer than the 50 and 100 ms gaps of the slow cases, so those run into
  // the minimum rate instead. The certificate file is what lets this client accept the local https
  // server.
  ClientOptions options;
  options.proxy = "";
  options.head_timeout = 5s;
  options.idle_timeout = 3s;
  options.min_rate = 1000;
  options.rate_window = 1s;
  options.document_limit = kDocumentLimit;
  options.ca_file = TestServer::loopback_tls().certificate.string();
  return Client::create(std::move(options));
}

// Selects the entry point under test: fetch_json for a document, download_file for a file on disk.
enum class Fetch { Document, Download };

// One row of the table below. Each row gets both servers, but the request goes to /x on the one
// that over_tls picks, so serve has to register that path there.
struct HostileCase {
  const char* name;
  Fetch fetch;
  bool over_tls;  // asked of the https server
  // The answers, given the two servers.
  std::function<void(TestServer& plain, TestServer& tls)> serve;
  std::optional<TarnwickError::Kind> kind;  // nullopt: succeeds
  std::vector<std::string> in_debug;        // texts the debug form holds ("{url}": the address)
};

using HostileServerTest = testing::DownloadFixture;

TEST_F(HostileServerTest, EveryAnswerEndsWithinItsLimitsAndNamesItsAddress) {
  // Larger than the 22 bytes declared for a file. The lambdas in the table hold it by reference,
  // so it is declared before them.
  const std::string big = filler(3000);
  // Answers that go silent after the head prove that the declared length alone is enough to refuse
  // them: waiting for the body would end in the idle timeout and so in another error.
  const HostileCase cases[] = {
      {"document declaring more than the limit", Fetch::Document, false,
       [&](TestServer& s, TestServer&) { s.serve("/x", Reply::json(filler(5000)).silent_after_head()); },
       TarnwickError::Kind::Http, {"response body larger than the limit of 1000 bytes", "url: \"{url}\""}},
      {"endless document without a length", Fetch::Document, false,
       [&](TestServer& s, TestServer&) {
         // Without a length only counting helps. Pieces of 100 bytes pass the limit with the
         // eleventh, well before the server falls silent at 2000.
         s.serve("/x", Reply::json(filler(100'000)).chunked().in_pieces(100, 0ms).silent_after(2000));
       },
       TarnwickError::Kind::Http, {"response body larger than the limit of 1000 bytes", "url: \"{url}\""}},
      {"document that does not read", Fetch::Document, false,
       [&](TestServer& s, TestServer&) { s.serve("/x", Reply::json(R"({"latest": 1})")); },
       TarnwickError::Kind::Http, {"error decoding response body", "url: \"{url}\"", "line: 1, column: "}},
      {"document with an error status", Fetch::Document, false,
       [&](TestServer& s, TestServer&) { s.serve("/x", Reply::error(404)); },
       TarnwickError::Kind::Download, {"\"404 Not Found\"", "url: \"{url}\""}},
      {"document sent a byte at a time", Fetch::Document, false,
       [&](TestServer& s, TestServer&) { s.serve("/x", Reply::json(std::string(kManifest)).in_pieces(1, 50ms)); },
       TarnwickError::Kind::Timeout, {"url: \"{url}\"", "reason: \"Operation too slow"}},
      {"https redirected to http", Fetch::Document, true,
       [&](TestServer& s, TestServer& t) {
         // The target is a valid manifest, so following the redirect would succeed and only the
         // refusal can make this case fail. The expected text is split in two because the port
         // between the parts is not known to the table.
         s.serve("/plain.json", Reply::json(std::string(kManifest)));
         t.serve("/x", Reply::redirect(s.url("/plain.json")));
       },
       TarnwickError::Kind::Http, {"refused the redirect from {url} to http://127.0.0.1:", "/plain.json"}},
      {"https redirected within https", Fetch::Document, true,
       [&](TestServer&, TestServer& t) {
         // The redirect gives only a path, which has to be resolved against the https address it
         // came from.
         t.serve("/m.json", Reply::json(std::string(kManifest)));
         t.serve("/x", Reply::redirect("/m.json"));
       },
       std::nullopt, {}},
      {"file longer than declared, with a length", Fetch::Download, false,
       [&](TestServer& s, TestServer&) { s.serve("/x", Reply::ok(big).silent_after_head()); },
       TarnwickError::Kind::Download,
       {"Size mismatch for ", "expected 22 bytes, the response declares 3000", "url: \"{url}\""}},
      {"file longer than declared, without a length", Fetch::Download, false,
       [&](TestServer& s, TestServer&) { s.serve("/x", Reply::ok(big).chunked().in_pieces(10, 0ms)); },
       TarnwickError::Kind::Download, {"expected 22 bytes, received more", "url: \"{url}\""}},
      {"file sent a byte at a time", Fetch::Download, false,
       [&](TestServer& s, TestServer&) { s.serve("/x", Reply::ok(filler(kDeclaredSize)).in_pieces(1, 100ms)); },
       TarnwickError::Kind::Timeout, {"url: \"{url}\"", "reason: \"Operation too slow"}},
      {"file whose connection breaks off", Fetch::Download, false,
       [&](TestServer& s, TestServer&) { s.serve("/x", Reply::ok(filler(kDeclaredSize)).cut_after(5)); },
       TarnwickError::Kind::Download, {std::string(kConnectionDead), "url: \"{url}\"", "reason: \""}},
      {"file with an error status", Fetch::Download, false,
       [&](TestServer& s, TestServer&) { s.serve("/x", Reply::error(503)); },
       TarnwickError::Kind::Download, {"\"503 Service Unavailable\"", "url: \"{url}\""}},
      {"file over https redirected to http", Fetch::Download, true,
       [&](TestServer& s, TestServer& t) {
         // Exactly the declared size, so the file would be accepted if the redirect were followed.
         s.serve("/plain", Reply::ok(filler(kDeclaredSize)));
         t.serve("/x", Reply::redirect(s.url("/plain"), 301));
       },
       TarnwickError::Kind::Http, {"refused the redirect from {url} to http://127.0.0.1:", "/plain"}},
  };
  const auto limited = small_limits_client();
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // New servers for each case keep the paths registered by one row from answering another.
    TestServer plain;
    TestServer secure(TestServer::loopback_tls());
    c.serve(plain, secure);
    const std::string url = (c.over_tls ? secure : plain).url("/x");
    // The rows share one target, and each failing row checks that the directory is empty. A row
    // with a successful download would leave its file there and break the rows after it.
    const fs::path target = dir.path() / "file";
    Emitter emitter;
    EventLog<EmitterEvent::SingleDownloadProgress> progress(emitter);

    // Starts out as success, so a document that reads leaves it untouched and only an error is
    // moved in. Both kinds of fetch can then be checked by the same code.
    Result<> result;
    if (c.fetch == Fetch::Document) {
      auto document = fetch_json<VersionManifest>(url, *limited);
      if (!document) result = fail_with(std::move(document.error()));
    } else {
      result = download_file({.url = url, .path = target, .size = kDeclaredSize},
                             {.client = *limited, .progress = &emitter, .options = options});
    }

    if (!c.kind) {
      EXPECT_TRUE(result) << result.error().debug();
      continue;
    }
    EXPECT_FALSE(result);
    // Asking a success for its error is avoided here, while the remaining rows still run; an
    // ASSERT would end the whole test.
    if (result) continue;
    EXPECT_EQ(result.error().kind(), *c.kind) << result.error().debug();
    // The displayed text of a timeout stays general; address and reason appear only in the debug
    // form checked below.
    if (*c.kind == TarnwickError::Kind::Timeout) {
      EXPECT_EQ(result.error().display(), "Timeout error");
    }
    for (std::string text : c.in_debug) {
      // Replaces the first placeholder only, so a text in the table may hold {url} once. The 5 is
      // the length of that placeholder.
      if (const auto at = text.find("{url}"); at != std::string::npos) text.replace(at, 5, url);
      EXPECT_THAT(result.error().debug(), HasSubstr(text));
    }
    // Nothing of a failed download stays, and no more than the declared size was ever written.
    EXPECT_THAT(files_in(dir.path()), IsEmpty());
    emitter = Emitter();
    // Holds trivially for documents, since the emitter is handed only to download_file.
    for (const auto& event : progress.all()) EXPECT_LE(event.downloaded, kDeclaredSize);
  }
}

// The same address is asked twice. The fixture's client does not know the certificate and fails;
// the client that was given it succeeds, which shows that the certificate was the cause and not
// the answer.
TEST_F(HostileServerTest, CertificateNotTrustedIsRefused) {
  TestServer secure(TestServer::loopback_tls());
  secure.serve("/m.json", Reply::json(std::string(kManifest)));
  auto document = fetch_json<VersionManifest>(secure.url("/m.json"), *client);
  ASSERT_FALSE(document);
  EXPECT_EQ(document.error().kind(), TarnwickError::Kind::Http) << document.error().debug();
  EXPECT_TRUE(fetch_json<VersionManifest>(secure.url("/m.json"), *small_limits_client()));
}

TEST_F(HostileServerTest, FileLongerThanDeclaredIsADamagedDownloadRetriedThenFailed) {
  // With no length declared, the excess shows only while receiving: the third piece of 10 bytes
  // passes the 22.
  server.serve("/jar", Reply::ok(filler(3000)).chunked().in_pieces(10, 0ms));
  DownloadJob job{server.url("/jar"), dir.path() / "client.jar", DownloadKind::library(), {}, kDeclaredSize};
  auto result = download_files({job}, context());
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().display(), HasSubstr("expected 22 bytes, received more"));
  // The count covers the first try as well as the retries, so the job fails only once all attempts
  // are used up.
  EXPECT_EQ(server.count("/jar"), options.attempts);
  EXPECT_THAT(files_in(dir.path()), IsEmpty());
}

}  // namespace
}  // namespace tarnwick::http
