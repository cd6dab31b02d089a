/*
 * Runs download_file against a test server and checks the result, what is on disk afterwards and
 * which progress events came. A test registers replies on the fixture's server, picks a target
 * under its folder and calls with context(), so changes to options have to come before that call.
 * Progress is delivered from a queue, which is why the tests assign a new Emitter before they read
 * the whole log. The failure tests also look for leftovers of the failed attempt.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <type_traits>
#include <vector>

#include "http/downloader.hpp"
#include "support/download_fixture.hpp"
#include "support/raw_server.hpp"
#include "util/retry.hpp"
#include "util/sha1_hasher.hpp"

namespace tarnwick::http {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::DownloadFixture;
using testing::EventLog;
using testing::read_file;
using testing::Reply;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The letters repeat only after 26 bytes, because 7 and 26 share no factor: a, h, o, v, then (4 *
// 7) % 26 = 2 gives c. A piece of 3000 bytes that is lost, repeated or swapped shifts the letters
// by 3000 % 26 = 10 and so shows in a comparison.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7) % 26);
  return bytes;
}

// An ofstream makes no folders, so the parent comes first. The stream is a temporary that closes
// at the end of the statement, so the content is written before the function returns.
void write_file(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

using DownloadFileTest = DownloadFixture;

TEST_F(DownloadFileTest, WritesTheWholeBodyIntoNewFoldersAndReportsEachPiece) {
  const std::string body = pattern(10'000);
  server.serve("/lib.jar", Reply::ok(body).in_pieces(3000, 0ms));
  const fs::path target = dir.path() / "libraries" / "a" / "b" / "lib.jar";
  Emitter emitter;
  EventLog<EmitterEvent::SingleDownloadProgress> progress(emitter);

  auto result = download_file({.url = server.url("/lib.jar"), .path = target}, context(&emitter));
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_EQ(read_file(target), body);
  EXPECT_THAT(files_in(target.parent_path()), ElementsAre("lib.jar"));

  emitter = Emitter();  // delivers what is queued
  const auto events = progress.all();
  ASSERT_FALSE(events.empty());
  // Starting from 0 with a strict comparison rules out an event for zero bytes and one that
  // repeats a count.
  std::uint64_t previous = 0;
  for (const auto& event : events) {
    EXPECT_EQ(event.path, target.string());
    EXPECT_EQ(event.total, body.size());
    EXPECT_GT(event.downloaded, previous);
    previous = event.downloaded;
  }
  EXPECT_EQ(previous, body.size());
}

TEST_F(DownloadFileTest, DownloadsMakingOneFolderAtOnceAllSucceed) {
  // Each round, the downloads find the folder missing at about the same time; the ones that lose
  // the race to make it still write their files.
  constexpr int kDownloads = 16;
  for (int n = 0; n < kDownloads; ++n) server.serve("/" + std::to_string(n), Reply::ok("file " + std::to_string(n)));
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const fs::path folder = dir.path() / ("round" + std::to_string(round)) / "objects";
    // Sized before the threads start: each thread assigns only its own element, so the vector
    // needs no lock and does not reallocate under them.
    std::vector<Result<>> results(kDownloads);
    {
      // The inner block ends the life of the jthreads, whose destructors join; the results are
      // read only after that.
      std::vector<std::jthread> threads;
      for (int n = 0; n < kDownloads; ++n) {
        threads.emplace_back([&, n] {
          results[n] = download_file(
              {.url = server.url("/" + std::to_string(n)), .path = folder / std::to_string(n)}, context());
        });
      }
    }
    for (int n = 0; n < kDownloads; ++n) {
      ASSERT_TRUE(results[n]) << n << ": " << results[n].error().debug();
      EXPECT_EQ(read_file(folder / std::to_string(n)), "file " + std::to_string(n));
    }
  }
}

TEST_F(DownloadFileTest, ReplacesAnExistingFile) {
  const fs::path target = dir.path() / "a.txt";
  write_file(target, "an older and much longer content");
  server.serve("/a", Reply::ok("new"));
  ASSERT_TRUE(download_file({.url = server.url("/a"), .path = target}, context()));
  EXPECT_EQ(read_file(target), "new");
}

TEST_F(DownloadFileTest, NoContentGivesAnEmptyFileAndNoProgress) {
  // A reply without a body brings no piece, so nothing is reported, yet the target and its folder
  // still have to be made.
  server.serve("/empty", Reply::no_content());
  const fs::path target = dir.path() / "sub" / "empty";
  Emitter emitter;
  EventLog<EmitterEvent::SingleDownloadProgress> progress(emitter);
  auto result = download_file({.url = server.url("/empty"), .path = target}, context(&emitter));
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  emitter = Emitter();
  EXPECT_THAT(progress.all(), IsEmpty());
}

TEST_F(DownloadFileTest, BodyWithoutContentLengthReportsTotalZero) {
  const std::string body = pattern(5000);
  // Chunked transfer announces no length in advance, so total stays 0 while downloaded still
  // counts up to 5000.
  server.serve("/chunked", Reply::ok(body).chunked().in_pieces(1000, 5ms));
  const fs::path target = dir.path() / "chunked";
  Emitter emitter;
  EventLog<EmitterEvent::SingleDownloadProgress> progress(emitter);
  auto result = download_file({.url = server.url("/chunked"), .path = target}, context(&emitter));
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_EQ(read_file(target), body);
  emitter = Emitter();
  const auto events = progress.all();
  ASSERT_FALSE(events.empty());
  for (const auto& event : events) EXPECT_EQ(event.total, 0u);
  EXPECT_EQ(events.back().downloaded, body.size());
}

TEST_F(DownloadFileTest, SlowButSteadyBodySucceedsHoweverLongItTakes) {
  // Every piece comes within the piece wait, the whole body takes far longer.
  const std::string body = pattern(6);
  // Six pieces of one byte with 100 ms between them take about 500 ms, more than the 300 ms wait;
  // a limit on the whole body instead of on each piece would fail here.
  server.serve("/slow", Reply::ok(body).in_pieces(1, 100ms));
  options.piece_wait = 300ms;
  const fs::path target = dir.path() / "slow";
  auto result = download_file({.url = server.url("/slow"), .path = target}, context());
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_EQ(read_file(target), body);
}

TEST_F(DownloadFileTest, ChecksTheSha1AsTheBytesArrive) {
  const std::string body = pattern(70'000);
  server.serve("/object", Reply::ok(body).in_pieces(16'384, 0ms));
  const fs::path target = dir.path() / "object";
  // The expected digest may come in either letter case. The cast to unsigned char is needed
  // because toupper is undefined for most negative values.
  std::string upper = sha1_hex(body);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& expected : {sha1_hex(body), upper}) {
    auto result =
        download_file({.url = server.url("/object"), .path = target, .sha1 = expected}, context());
    ASSERT_TRUE(result) << result.error().debug();
    EXPECT_EQ(read_file(target), body);
  }
}

TEST_F(DownloadFileTest, ALargeBodyIsHashedPieceByPieceAsItArrives) {
  // The body comes in pieces of at most the client's window, each written and hashed as it
  // arrives; the digest made of them is the file's.
  const std::string body = pattern(16 << 20);
  std::string corrupted = body;
  // Changes one byte near the end and keeps the length, so only the digest of the whole body can
  // tell the two apart.
  corrupted[corrupted.size() - 3] ^= 0x55;
  server.serve("/large", Reply::ok(body));
  server.serve("/corrupted", Reply::ok(corrupted));
  const fs::path target = dir.path() / "large";
  Emitter emitter;
  EventLog<EmitterEvent::SingleDownloadProgress> progress(emitter);

  auto result = download_file({.url = server.url("/large"), .path = target, .sha1 = sha1_hex(body)},
                              context(&emitter));
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_EQ(read_file(target), body);
  // No emitter here: the log must hold the first download alone, or the differences taken below
  // would mix two counts.
  auto failed = download_file(
      {.url = server.url("/corrupted"), .path = target, .sha1 = sha1_hex(body)}, context());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "SHA-1 mismatch for " + target.string() + ": expected " + sha1_hex(body) +
                                       ", got " + sha1_hex(corrupted));
  EXPECT_EQ(read_file(target), body);

  emitter = Emitter();
  // downloaded is a running total, so the size of a piece is its difference from the event before:
  // totals of 100 and 250 mean pieces of 100 and 150.
  std::uint64_t largest = 0, before = 0;
  for (const auto& event : progress.all()) {
    largest = std::max(largest, event.downloaded - before);
    before = event.downloaded;
  }
  EXPECT_GE(progress.all().size(), std::size_t{(16 << 20) / kBodyWindow}) << "the body came in fewer pieces";
  EXPECT_LE(largest, kBodyWindow) << "a piece larger than the client's window";
}

// A body that ends before its declared size is damaged like one that goes past it, however it
// ends: the attempt fails, the old file stays and no temporary file is left.
TEST_F(DownloadFileTest, BodyShortOfItsDeclaredSizeIsASizeMismatch) {
  const std::string body = pattern(999);
  // With neither a Content-Length nor chunks, the close of the connection marks the end of the
  // body. The client sees a complete reply of 999 bytes, and only the declared size shows that one
  // is missing.
  testing::RawServer closing("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
  server.serve("/length", Reply::ok(body));
  server.serve("/chunked", Reply::ok(body).chunked().in_pieces(300, 0ms));
  const struct {
    const char* name;
    std::string url;
  } cases[] = {
      {"a Content-Length of its own", server.url("/length")},
      {"no Content-Length and a close", closing.url("/closed")},
      {"chunked", server.url("/chunked")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir.path() / "case";
    fs::remove_all(folder);
    const fs::path target = folder / "installer.jar";
    write_file(target, "old content");
    auto result = download_file({.url = c.url, .path = target, .size = 1000}, context());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), TarnwickError::Kind::Download) << result.error().debug();
    EXPECT_EQ(result.error().text(), "Size mismatch for " + target.string() + ": expected 1000 bytes, received 999");
    EXPECT_EQ(read_file(target), "old content");
    EXPECT_THAT(regular_files_in(folder), ElementsAre("installer.jar")) << "no temporary file";

    // The same body without a declared size is whole.
    ASSERT_TRUE(download_file({.url = c.url, .path = target}, context()));
    EXPECT_EQ(read_file(target), body);
  }
}

// A stop request ends an attempt that waits on a server, for its head or for its body, at once:
// the attempt's own waits are far longer.
TEST_F(DownloadFileTest, StopRequestEndsAnAttemptWaitingOnTheServer) {
  server.serve("/never", Reply::ok("late").delayed(1h));
  server.serve("/headless", Reply::ok(pattern(4000)).silent_after_head());
  // The fixture's client could give up on the head by its own timeout. With an hour for the head
  // here and for a piece below, the stop request is what has to end the attempt.
  http::ClientOptions patient;
  patient.proxy = "";
  patient.head_timeout = 1h;
  auto patient_client = Client::create(patient);
  options.piece_wait = 1h;
  for (const char* path : {"/never", "/headless"}) {
    SCOPED_TRACE(path);
    // A stop source stays stopped once asked, so each pass needs a new one, with its token in
    // options before the call. It is declared before the jthread, which is joined first and so
    // does not outlive it.
    std::stop_source stop;
    options.stop = stop.get_token();
    std::jthread stopper([&] {
      std::this_thread::sleep_for(100ms);
      stop.request_stop();
    });
    const fs::path target = dir.path() / "stopped";
    auto result = download_file({.url = server.url(path), .path = target},
                                {.client = *patient_client, .options = options});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), kStoppedOnRequest) << result.error().debug();
    EXPECT_FALSE(fs::exists(target));
  }
}

// One reply and the error it has to lead to. display is compared as a prefix, because some
// messages go on with details such as the two digests.
struct FailureCase {
  std::string name;
  Reply reply;
  TarnwickError::Kind kind;
  std::string display;
};

TEST_F(DownloadFileTest, FailedAttemptsLeaveTheTargetAsItWas) {
  const std::string body = pattern(4000);
  const std::string connection_dead = "Download failed with status code: " + std::string(kConnectionDead);
  // The plain body is cut at 2500 of 4000 bytes, in the middle of a piece; the chunked one at
  // 2000, after two whole pieces, where the lack of a final chunk is the sign that the body is
  // incomplete.
  const FailureCase cases[] = {
      {"not found", Reply::error(404), TarnwickError::Kind::Download,
       "Download failed with status code: 404 Not Found"},
      {"json error", Reply::json(R"({"error":"gone"})", 410), TarnwickError::Kind::Download,
       "Download failed with status code: 410 Gone"},
      {"unknown status", Reply::error(599), TarnwickError::Kind::Download,
       "Download failed with status code: 599 <unknown status code>"},
      {"cut connection", Reply::ok(body).in_pieces(1000, 0ms).cut_after(2500),
       TarnwickError::Kind::Download, connection_dead},
      {"cut chunked body", Reply::ok(body).chunked().in_pieces(1000, 0ms).cut_after(2000),
       TarnwickError::Kind::Download, connection_dead},
      {"silence after the head", Reply::ok(body).silent_after_head(), TarnwickError::Kind::Timeout,
       "Timeout error"},
      {"silence mid-body", Reply::ok(body).silent_after(1500), TarnwickError::Kind::Timeout,
       "Timeout error"},
      {"silence mid-chunked-body", Reply::ok(body).chunked().silent_after(1500),
       TarnwickError::Kind::Timeout, "Timeout error"},
      {"wrong content", Reply::ok("not the expected bytes"), TarnwickError::Kind::Download,
       "Download failed with status code: SHA-1 mismatch"},
  };
  // Keeps the three silent replies short: each of them uses up this wait once for each of the two
  // targets.
  options.piece_wait = 250ms;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir.path() / "case";
    fs::remove_all(folder);
    const fs::path existing = folder / "existing.bin";
    const fs::path fresh = folder / "deeper" / "fresh.bin";
    write_file(existing, "old content");
    server.serve("/file", c.reply);

    for (const fs::path& target : {existing, fresh}) {
      auto result =
          download_file({.url = server.url("/file"), .path = target, .sha1 = sha1_hex(body)}, context());
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind(), c.kind) << result.error().debug();
      EXPECT_THAT(result.error().display(), ::testing::StartsWith(c.display));
    }
    EXPECT_EQ(read_file(existing), "old content");
    // Only regular files are compared, so an empty folder left from the second target would pass
    // here; the next test is stricter for an error status.
    EXPECT_THAT(regular_files_in(folder), ElementsAre("existing.bin"))
        << "no partial or temporary file";
  }
}

TEST_F(DownloadFileTest, ErrorStatusCreatesNeitherFileNorFolder) {
  server.serve("/missing", Reply::error(404));
  const fs::path target = dir.path() / "new" / "folder" / "file";
  auto result = download_file({.url = server.url("/missing"), .path = target}, context());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "404 Not Found");
  // Checks the topmost new folder: the status has to be looked at before any folder is made.
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
}

TEST_F(DownloadFileTest, FolderAtTheTargetIsAnIoError) {
  server.serve("/a", Reply::ok("content"));
  const fs::path target = dir.path() / "taken";
  // The target is a folder that is not empty, so no file can take its place; the error comes from
  // the file system and not from the server, hence the IO kind.
  fs::create_directories(target / "inside");
  auto result = download_file({.url = server.url("/a"), .path = target}, context());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), TarnwickError::Kind::IO) << result.error().debug();
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_THAT(files_in(dir.path()), ElementsAre("taken", "taken/inside"));
}

TEST_F(DownloadFileTest, PieceThatTakesTooLongToHandleIsAStall) {
  server.serve("/a", Reply::ok(pattern(100)));
  // With a limit of zero, whatever time the first piece takes is too long, so the test needs no
  // slow disk or listener.
  options.stall_limit = 0ms;
  auto result = download_file({.url = server.url("/a"), .path = dir.path() / "a"}, context());
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().debug(),
              ::testing::StartsWith("Download(\"Connection dead, no data for 3 seconds.\", url: \"" +
                                    server.url("/a") + "\", reason: \"writing and reporting a piece took "));
  EXPECT_THAT(files_in(dir.path()), IsEmpty());
}

// A download names the client it goes through: there is no context without one.
static_assert(!std::is_default_constructible_v<DownloadContext>);

}  // namespace
}  // namespace tarnwick::http
