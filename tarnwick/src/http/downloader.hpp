#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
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

// One attempt to fetch `url` into `path`, streamed: the body goes to a temporary file beside
// `path` that replaces `path` only once the body is complete (and its SHA-1 equals `sha1`, when
// given), so a failed attempt leaves `path` as it was. The body may hold at most `size` bytes when
// given, else at most its Content-Length: past it the attempt fails at once with `Download`
// ("Size mismatch for ..."), having written no more than that; a body that ends short of `size`
// fails the same way ("Size mismatch for <path>: expected N bytes, received M"). A stop request
// of `options.stop` ends the attempt's transfer at once: Fail(kStoppedOnRequest). Missing parent
// folders are created. Reports every written piece to `progress` when given; without a client,
// one with default settings is made for the attempt.
//
// Fails with `Http` when the request cannot be made, `Download` with the status text for a
// status outside 200 to 299 (nothing is created then), `Timeout` when the head or a piece does
// not come in time, `Download` with `kConnectionDead` when the body breaks off or a piece takes
// longer than the stall limit to write and report, `Download` for a SHA-1 mismatch, `IO` for the
// folders and the file. Failures about the response carry its URL and the underlying reason in
// their debug form.
Result<> download_file(std::string_view url, const std::filesystem::path& path,
                       const ProgressSink* progress = nullptr, std::shared_ptr<Client> client = nullptr,
                       std::string_view sha1 = {}, const DownloadOptions& options = {},
                       std::optional<std::uint64_t> size = {});

// Fetches the jobs, each with up to `attempts` attempts of `download_file`: up to
// `kDownloadWindow` attempts run at once, the jobs started in list order. A place is held only
// while an attempt runs: a job waiting out the pause after a failed attempt holds none, and once
// the pause is over it takes the next free place ahead of the jobs not yet started. The results
// are taken in list order: the first job in list order that fails its last attempt ends the batch
// once every job before it has succeeded, and its error is returned. From the first final failure
// on no job starts, and the attempts and retries of the jobs after the failed one are dropped;
// the jobs before it go on, as one of them may fail too. Each finished job is reported to
// `progress` with `current` rising by one. Jobs with the same target
// never write it at the same time; a job whose URL, target and SHA-1 equal those of a job already
// finished is not fetched again. First, the temporary files that an earlier, interrupted run left
// in the targets' folders, and that no writer holds, are removed (util/temp_sibling.hpp).
Result<> download_files(std::vector<DownloadJob> jobs, const ProgressSink* progress = nullptr,
                        std::shared_ptr<Client> client = nullptr,
                        const DownloadOptions& options = {});

}  // namespace tarnwick::http
