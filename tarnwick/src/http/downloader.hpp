#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "http/client.hpp"
#include "http/download_job.hpp"
#include "http/progress_sink.hpp"

namespace tarnwick::http {

struct DownloadOptions {
  // Longest wait for the next piece of a body.
  std::chrono::milliseconds piece_wait{10'000};
  // Longest time from a piece's arrival to the end of its write and progress event.
  std::chrono::milliseconds stall_limit{10'000};
  // Attempts per job of `download_files`, and the pause between two of them.
  std::uint32_t attempts = 3;
  std::chrono::milliseconds pause{5'000};
  // A request ends the downloads (and the install) at their next step: Fail(kStoppedOnRequest).
  std::stop_token stop{};
};

// Jobs of `download_files` in flight at once, at most.
inline constexpr std::size_t kDownloadWindow = 10;

// The `Download` text of a body that failed to arrive or stalled.
inline constexpr std::string_view kConnectionDead = "Connection dead, no data for 3 seconds.";

// What the downloads of one call run with.
struct DownloadContext {
  Client& client;                          // every request goes through it
  const ProgressSink* progress = nullptr;  // told of every written piece and finished job when given
  DownloadOptions options{};
};

// One attempt to fetch `job.url` into `job.path`, streamed: the body goes to a temporary file
// beside the target that replaces it only once the body is complete (and its SHA-1 equals
// `job.sha1`, when given), so a failed attempt leaves the target as it was. The body may hold at
// most `job.size` bytes when given, else at most its Content-Length: past it the attempt fails at
// once with `Download` ("Size mismatch for ..."), having written no more than that; a body that
// ends short of `job.size` fails the same way ("Size mismatch for <path>: expected N bytes,
// received M"). A stop request of `context.options.stop` ends the attempt's transfer at once:
// Fail(kStoppedOnRequest). Missing parent folders are created. Reports every written piece to
// `context.progress` when given.
//
// Fails with `Http` when the request cannot be made, `Download` with the status text for a
// status outside 200 to 299 (nothing is created then), `Timeout` when the head or a piece does
// not come in time, `Download` with `kConnectionDead` when the body breaks off or a piece takes
// longer than the stall limit to write and report, `Download` for a SHA-1 mismatch, `IO` for the
// folders and the file. Failures about the response carry its URL and the underlying reason in
// their debug form.
Result<> download_file(const DownloadJob& job, const DownloadContext& context);

// Fetches the jobs, each with up to `context.options.attempts` attempts of `download_file`: up to
// `kDownloadWindow` attempts run at once, the jobs started in list order. A place is held only
// while an attempt runs: a job waiting out the pause after a failed attempt holds none, and once
// the pause is over it takes the next free place ahead of the jobs not yet started. The results
// are taken in list order: the first job in list order that fails its last attempt ends the batch
// once every job before it has succeeded, and its error is returned. From the first final failure
// on no job starts, and the attempts and retries of the jobs after the failed one are dropped;
// the jobs before it go on, as one of them may fail too. Each finished job is reported to
// `context.progress` with `current` rising by one. Jobs with the same target
// never write it at the same time; a job whose URL, target and SHA-1 equal those of a job already
// finished is not fetched again. First, the temporary files that an earlier, interrupted run left
// in the targets' folders, and that no writer holds, are removed (util/temp_sibling.hpp).
Result<> download_files(std::vector<DownloadJob> jobs, const DownloadContext& context);

}  // namespace tarnwick::http
