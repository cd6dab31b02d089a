#include "http/downloader.hpp"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <exception>
#include <optional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "http/flush_rule.hpp"
#include "http/status_text.hpp"
#include "util/sha1_hasher.hpp"
#include "util/atomic_file.hpp"
#include "util/path_text.hpp"
#include "util/retry.hpp"
#include "util/temp_sibling.hpp"

namespace tarnwick::http {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

bool same_digest(std::string_view expected, std::string_view actual) {
  return expected.size() == actual.size() &&
         std::equal(expected.begin(), expected.end(), actual.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// The temporary file that becomes `target`. Its folder is looked at only when the file cannot be
// made, and then created with every missing ancestor; a folder at `target` fails the rename.
Result<TempSiblingFile> open_target(const fs::path& target) {
  auto file = TempSiblingFile::create(target);
  if (file) return file;
  const fs::path parent = target.parent_path();
  if (parent.empty()) return file;
  std::error_code ec;
  if (!fs::is_directory(parent, ec)) {
    if (auto created = create_folders(parent); !created) return fail_with(created.error());
  }
  // Tried again also when the folder is there now: another download may have just made it.
  return TempSiblingFile::create(target);
}

// The `SingleDownloadProgress` of one attempt.
struct PieceProgress {
  const fs::path& path;
  std::uint64_t total;
  std::uint64_t downloaded = 0;
  std::string path_as_text;  // made at the first event

  FileProgress record() {
    if (path_as_text.empty()) path_as_text = path_text(path);
    return FileProgress{path_as_text, downloaded, total};
  }
};

// One attempt of `download_file`, whatever ends it.
Result<> fetch_into(const DownloadJob& job, const DownloadContext& context) {
  const std::string_view url = job.url;
  const fs::path& path = job.path;
  const std::string_view sha1 = job.sha1;
  const std::optional<std::uint64_t>& size = job.size;
  const DownloadOptions& options = context.options;
  auto response = context.client.get(url, options.stop);
  if (!response) return fail_with(std::move(response.error()));
  const long status = response->head().status;
  if (status < 200 || status > 299) {
    return fail_with(TarnwickError::download(status_text(status)).with_source(std::string(url)));
  }
  const std::optional<std::uint64_t> length = response->head().content_length;
  const auto size_mismatch = [&](std::string what) {
    return fail_with(TarnwickError::download("Size mismatch for " + path_text(path) + ": expected " +
                                             std::to_string(*size) + " bytes, " + what)
                         .with_source(std::string(url)));
  };
  if (size && length && *length > *size) {
    return size_mismatch("the response declares " + std::to_string(*length));
  }
  // The body never goes past the declared size, or past its own length when none is declared.
  const std::optional<std::uint64_t> bound = size ? size : length;
  const std::uint64_t total = length.value_or(0);

  auto file = open_target(path);
  if (!file) return fail_with(std::move(file.error()));
  std::optional<Sha1Hasher> hasher;
  if (!sha1.empty()) hasher.emplace();
  PieceProgress progress{path, total, 0, {}};

  for (;;) {
    auto piece = response->next_piece(options.piece_wait);
    if (!piece) {
      if (piece.error().kind() == TarnwickError::Kind::Timeout) return fail_with(piece.error());
      return fail_with(TarnwickError::download(std::string(kConnectionDead))
                           .with_source(std::string(url), piece.error().display()));
    }
    if (!*piece) {
      if (size && progress.downloaded < *size) {
        return size_mismatch("received " + std::to_string(progress.downloaded));
      }
      break;
    }
    const auto arrived = Clock::now();
    const std::string_view bytes = **piece;
    if (bound && bytes.size() > *bound - progress.downloaded) {
      if (size) return size_mismatch("received more");
      return fail_with(TarnwickError::download(std::string(kConnectionDead))
                           .with_source(std::string(url), "the body is longer than its Content-Length"));
    }
    progress.downloaded += bytes.size();
    // Hashed here, as it arrives: handing the piece's hash to another thread cost more processor
    // time in wake-ups than it saved, with ten transfers in flight.
    if (auto written = file->write(bytes); !written) return written;
    if (hasher) hasher->update(bytes);
    if (context.progress) {
      // The payload is made only when someone listens.
      context.progress->file_progress([&progress] { return progress.record(); });
    }
    if (const auto took = Clock::now() - arrived; took > options.stall_limit) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
      return fail_with(TarnwickError::download(std::string(kConnectionDead))
                           .with_source(std::string(url), "writing and reporting a piece took " +
                                                              std::to_string(ms) + " ms"));
    }
  }
  if (hasher) {
    const std::string actual = hasher->hex_digest();
    if (!same_digest(sha1, actual)) {
      return fail_with(TarnwickError::download("SHA-1 mismatch for " + path_text(path) +
                                               ": expected " + std::string(sha1) + ", got " +
                                               actual)
                           .with_source(std::string(url)));
    }
  }
  // Not flushed one by one: the install and the profile synchronisation flush at their end the
  // files that need it (http/flush_rule.hpp).
  return file->commit(download_commit(sha1));
}

}  // namespace

Result<> download_file(const DownloadJob& job, const DownloadContext& context) {
  auto result = fetch_into(job, context);
  if (!result && context.options.stop.stop_requested()) {
    return fail_with(TarnwickError::fail(std::string(kStoppedOnRequest)));
  }
  return result;
}

namespace {

// Keeps two jobs of a batch from writing one target at the same time, and remembers which
// downloads have finished.
class TargetLocks {
 public:
  using Download = std::tuple<std::string, fs::path, std::string>;  // URL, target, SHA-1

  enum class Taken { Target, AlreadyFinished, Stopped };

  // Waits until no other job writes the download's target and takes it, unless the same download
  // has finished already or `stop` comes first.
  Taken acquire(const Download& download, std::stop_token stop) {
    const fs::path& target = std::get<1>(download);
    std::unique_lock lock(mutex_);
    if (busy_.contains(target)) {
      ++waiting_;
      const bool free = released_.wait(lock, stop, [&] { return !busy_.contains(target); });
      --waiting_;
      if (!free) return Taken::Stopped;
    }
    if (finished_.contains(download)) return Taken::AlreadyFinished;
    busy_.insert(target);
    return Taken::Target;
  }

  // Gives the target back; `succeeded`: the download has finished.
  void release(Download download, bool succeeded) {
    bool wake;
    {
      std::lock_guard lock(mutex_);
      busy_.erase(std::get<1>(download));
      if (succeeded) finished_.insert(std::move(download));
      wake = waiting_ > 0;
    }
    if (wake) released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any released_;
  std::size_t waiting_ = 0;
  std::set<fs::path> busy_;
  std::set<Download> finished_;
};

// One call of `download_files`: a fixed set of workers, one per place, runs attempts. A job
// that fails an attempt with attempts left gives up its place and waits out the pause in a queue;
// once due, it takes the next free place ahead of the jobs not yet started. The caller takes the
// results in list order.
class Batch {
 public:
  Batch(const std::vector<DownloadJob>& jobs, const DownloadContext& context)
      : jobs_(jobs), context_(context), options_(context.options),
        attempts_(std::max<std::uint32_t>(options_.attempts, 1)), results_(jobs.size()) {}

  Result<> run() {
    const std::size_t wanted = std::min(kDownloadWindow, jobs_.size());
    slots_.resize(wanted);
    workers_.reserve(wanted);
    try {
      for (std::size_t i = 0; i < wanted; ++i) workers_.emplace_back([this, i] { work(slots_[i]); });
    } catch (const std::exception& e) {
      if (workers_.empty()) return fail_with(TarnwickError::fail(e.what()));
    }
    Result<> outcome;
    {
      // A stop request ends the batch as a final failure would.
      const std::stop_callback on_stop(options_.stop, [this] {
        {
          std::lock_guard lock(mutex_);
          stopped_ = true;
        }
        result_ready_.notify_all();
      });
      std::unique_lock lock(mutex_);
      for (std::size_t taken = 0; taken < jobs_.size(); ++taken) {
        awaited_ = taken;
        result_ready_.wait(lock, [&] { return stopped_ || results_[taken].has_value(); });
        if (stopped_) outcome = fail_with(TarnwickError::fail(std::string(kStoppedOnRequest)));
        else if (*results_[taken]) continue;
        else outcome = std::move(*results_[taken]);
        stopping_ = true;
        retries_.clear();
        for (Slot& slot : slots_) slot.stop.request_stop();
        break;
      }
    }
    work_changed_.notify_all();
    workers_.clear();  // joins them
    return outcome;
  }

 private:
  // What a worker is doing; guarded by `mutex_`.
  struct Slot {
    std::size_t job = kIdle;
    std::stop_source stop{std::nostopstate};
  };
  static constexpr std::size_t kIdle = static_cast<std::size_t>(-1);

  struct Attempt {
    std::size_t job;
    std::uint32_t number;  // 1 for the first
  };
  struct Retry {
    Clock::time_point due;
    Attempt attempt;
  };

  // The next attempt to run: a due retry first, then the next job not yet started; waits while
  // neither is there but a retry is pending or an attempt still running may add one. Nothing
  // once the batch has ended, a stop is requested or no work can come any more.
  std::optional<Attempt> next_attempt(std::unique_lock<std::mutex>& lock) {
    for (;;) {
      if (stopping_ || options_.stop.stop_requested()) return std::nullopt;
      if (!retries_.empty() && retries_.front().due <= Clock::now()) {
        const Attempt attempt = retries_.front().attempt;
        retries_.pop_front();
        return attempt;
      }
      // After a final failure no job is started: the batch ends with it or with an earlier one.
      if (!failed_ && next_ < jobs_.size()) return Attempt{next_++, 1};
      if (retries_.empty() && running_ == 0) return std::nullopt;
      ++idle_;
      if (retries_.empty()) {
        work_changed_.wait(lock);
      } else {
        work_changed_.wait_until(lock, retries_.front().due);
      }
      --idle_;
    }
  }

  void work(Slot& slot) {
    for (;;) {
      Attempt attempt;
      std::stop_token stop;
      {
        std::unique_lock lock(mutex_);
        const auto next = next_attempt(lock);
        if (!next) break;
        attempt = *next;
        slot.job = attempt.job;
        slot.stop = std::stop_source();
        stop = slot.stop.get_token();
        ++running_;
      }
      Result<> result = guarded_fetch(jobs_[attempt.job], stop);
      const bool again = !result && attempt.number < attempts_ && !stop.stop_requested();
      if (result) {
        try {
          report(jobs_[attempt.job]);
        } catch (const std::exception& e) {
          result = fail_with(TarnwickError::fail(e.what()));
        }
      }
      bool wake_caller = false;
      bool wake_idle = false;
      {
        std::lock_guard lock(mutex_);
        slot.job = kIdle;
        --running_;
        if (again && !stopping_) {
          // The pause is fixed, so the queue stays in order of due time.
          retries_.push_back(Retry{Clock::now() + options_.pause, {attempt.job, attempt.number + 1}});
        } else {
          if (!result) fail_later_jobs(attempt.job);
          results_[attempt.job] = std::move(result);
          wake_caller = attempt.job == awaited_;
        }
        wake_idle = idle_ > 0;
      }
      if (wake_caller) result_ready_.notify_one();
      if (wake_idle) work_changed_.notify_all();
    }
    // The last worker out lets the others see that no work can come.
    work_changed_.notify_all();
  }

  // A job failed its last attempt: the jobs after it can no longer matter. Guarded by `mutex_`.
  void fail_later_jobs(std::size_t job) {
    failed_ = true;
    for (Slot& other : slots_) {
      if (other.job != kIdle && other.job > job) other.stop.request_stop();
    }
    std::erase_if(retries_, [&](const Retry& retry) { return retry.attempt.job > job; });
  }

  Result<> guarded_fetch(const DownloadJob& job, std::stop_token stop) {
    try {
      return fetch(job, stop);
    } catch (const std::exception& e) {
      return fail_with(TarnwickError::fail(e.what()));
    }
  }

  // One attempt at the job, unless an identical download has already finished.
  Result<> fetch(const DownloadJob& job, std::stop_token stop) {
    TargetLocks::Download download{job.url, job.path.lexically_normal(), job.sha1};
    switch (targets_.acquire(download, stop)) {
      case TargetLocks::Taken::Stopped: return fail_with(TarnwickError::download("download abandoned"));
      case TargetLocks::Taken::AlreadyFinished: return {};
      case TargetLocks::Taken::Target: break;
    }
    Result<> result;
    try {
      DownloadContext attempt{
          .client = context_.client, .progress = context_.progress, .options = options_};
      attempt.options.stop = std::move(stop);
      result = download_file(job, attempt);
    } catch (const std::exception& e) {
      result = fail_with(TarnwickError::fail(e.what()));
    }
    targets_.release(std::move(download), result.has_value());
    return result;
  }

  void report(const DownloadJob& job) {
    std::lock_guard lock(finished_mutex_);
    ++finished_;
    if (context_.progress) {
      context_.progress->batch_progress([&] {
        return BatchProgress{path_text(job.path), finished_, jobs_.size(), std::string(job.kind.text())};
      });
    }
  }

  const std::vector<DownloadJob>& jobs_;
  const DownloadContext& context_;
  const DownloadOptions& options_;
  const std::uint32_t attempts_;
  TargetLocks targets_;

  std::mutex finished_mutex_;  // held from the count's increment to the end of its event
  std::uint64_t finished_ = 0;

  std::mutex mutex_;
  std::condition_variable result_ready_;   // the awaited result is in
  std::condition_variable work_changed_;   // a retry was queued, an attempt ended, the batch ended
  std::size_t next_ = 0;                   // the first job not yet started
  std::size_t running_ = 0;                // attempts under way
  std::size_t idle_ = 0;                   // workers waiting for work
  std::size_t awaited_ = 0;                // the result the caller waits for
  bool failed_ = false;                    // a job has failed its last attempt
  bool stopping_ = false;                  // the batch has ended
  bool stopped_ = false;                   // a stop was requested of the batch
  std::deque<Retry> retries_;
  std::vector<std::optional<Result<>>> results_;
  std::vector<Slot> slots_;
  std::vector<std::jthread> workers_;  // last: joined before the state above goes
};

}  // namespace

Result<> download_files(std::vector<DownloadJob> jobs, const DownloadContext& context) {
  if (jobs.empty()) return {};
  std::set<fs::path> folders;
  for (const DownloadJob& job : jobs) folders.insert(job.path.parent_path());
  for (const fs::path& folder : folders) remove_leftover_temp_siblings(folder);
  Result<> outcome = Batch(jobs, context).run();
  // The workers' freed body buffers stay in their heaps until given back: the launcher runs
  // beside a game that wants the memory.
  ::malloc_trim(0);
  return outcome;
}

}  // namespace tarnwick::http
