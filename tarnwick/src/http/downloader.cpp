#include "http/downloader.hpp"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <exception>
#include <optional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "http/status_text.hpp"
#include "util/retry.hpp"
#include "util/sha1_hasher.hpp"
#include "util/atomic_file.hpp"
#include "util/parallel_pool.hpp"
#include "util/path_text.hpp"

namespace tarnwick::http {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Pieces at least this large are written and hashed at the same time, on two threads.
constexpr std::size_t kConcurrentHashPiece = std::size_t{1} << 20;

bool same_digest(std::string_view expected, std::string_view actual) {
  return expected.size() == actual.size() &&
         std::equal(expected.begin(), expected.end(), actual.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// The temporary file that becomes `target`, its missing folders created first.
Result<TempSiblingFile> open_target(const fs::path& target) {
  const fs::path parent = target.parent_path();
  std::error_code ec;
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    if (auto created = create_folders(parent); !created) return fail_with(created.error());
  }
  if (fs::is_directory(target, ec)) {
    return fail_with(TarnwickError::io(std::make_error_code(std::errc::is_a_directory), target));
  }
  return TempSiblingFile::create(target);
}

// The `SingleDownloadProgress` of one attempt.
struct PieceProgress {
  const fs::path& path;
  std::uint64_t total;
  std::uint64_t downloaded = 0;
  std::string path_as_text;  // made at the first event

  Bytes encode() {
    if (path_as_text.empty()) path_as_text = path_text(path);
    return encode_payload(FileProgress{path_as_text, downloaded, total});
  }
};

}  // namespace

Result<> download_file(std::string_view url, const fs::path& path, const Emitter* emitter,
                       std::shared_ptr<Client> client, std::string_view sha1,
                       const DownloadOptions& options, std::stop_token stop) {
  if (!client) client = Client::create();
  auto response = client->get(url, stop);
  if (!response) return fail_with(std::move(response.error()));
  const long status = response->head().status;
  if (status < 200 || status > 299) return fail_with(TarnwickError::download(status_text(status)));
  const std::uint64_t total = response->head().content_length.value_or(0);

  auto file = open_target(path);
  if (!file) return fail_with(std::move(file.error()));
  std::optional<Sha1Hasher> hasher;
  if (!sha1.empty()) hasher.emplace();
  PieceProgress progress{path, total, 0, {}};

  for (;;) {
    auto piece = response->next_piece(options.piece_wait);
    if (!piece) {
      if (piece.error().kind() == TarnwickError::Kind::Timeout) return fail_with(piece.error());
      return fail_with(TarnwickError::download(std::string(kConnectionDead)));
    }
    if (!*piece) break;
    const auto arrived = Clock::now();
    const std::string_view bytes = **piece;
    progress.downloaded += bytes.size();
    Result<> written;
    if (hasher && bytes.size() >= kConcurrentHashPiece) {
      ParallelPool::shared().for_each_index(2, [&](std::size_t part) {
        if (part == 0) {
          written = file->write(bytes);
        } else {
          hasher->update(bytes);
        }
      });
    } else {
      written = file->write(bytes);
      if (written && hasher) hasher->update(bytes);
    }
    if (!written) return written;
    if (emitter) {
      // The payload is made only when someone listens.
      emitter->emit_encoded(EmitterEvent::SingleDownloadProgress, [&progress] { return progress.encode(); });
    }
    if (Clock::now() - arrived > options.stall_limit) {
      return fail_with(TarnwickError::download(std::string(kConnectionDead)));
    }
  }
  if (hasher) {
    const std::string actual = hasher->hex_digest();
    if (!same_digest(sha1, actual)) {
      return fail_with(TarnwickError::download("SHA-1 mismatch for " + path_text(path) +
                                               ": expected " + std::string(sha1) + ", got " +
                                               actual));
    }
  }
  // Downloads are not synced: a file cut short by a crash fails its SHA-1 check next time.
  return file->commit(TempSiblingFile::Sync::None);
}

namespace {

// Keeps two jobs of a batch from writing one target at the same time, and remembers which
// downloads have finished.
class TargetLocks {
 public:
  using Download = std::tuple<std::string, fs::path, std::string>;  // URL, target, SHA-1

  // Waits until no other job writes `target`; false when stopped first.
  bool acquire(const fs::path& target, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (!released_.wait(lock, stop, [&] { return !busy_.contains(target); })) return false;
    busy_.insert(target);
    return true;
  }

  void release(const fs::path& target) {
    {
      std::lock_guard lock(mutex_);
      busy_.erase(target);
    }
    released_.notify_all();
  }

  bool finished(const Download& download) {
    std::lock_guard lock(mutex_);
    return finished_.contains(download);
  }

  void mark_finished(Download download) {
    std::lock_guard lock(mutex_);
    finished_.insert(std::move(download));
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any released_;
  std::set<fs::path> busy_;
  std::set<Download> finished_;
};

// One call of `download_files`: a fixed set of workers takes the jobs in list order, each
// worker one job at a time, while the caller takes the results in list order.
class Batch {
 public:
  Batch(const std::vector<DownloadJob>& jobs, const Emitter* emitter, std::shared_ptr<Client> client,
        const DownloadOptions& options)
      : jobs_(jobs), emitter_(emitter), client_(std::move(client)), options_(options), results_(jobs.size()) {}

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
      std::unique_lock lock(mutex_);
      for (std::size_t taken = 0; taken < jobs_.size(); ++taken) {
        result_ready_.wait(lock, [&] { return results_[taken].has_value(); });
        if (!*results_[taken]) {
          outcome = std::move(*results_[taken]);
          stopping_ = true;
          for (Slot& slot : slots_) slot.stop.request_stop();
          break;
        }
      }
    }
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

  void work(Slot& slot) {
    for (;;) {
      std::size_t index;
      std::stop_token stop;
      {
        std::lock_guard lock(mutex_);
        // After a failure no job is started: the batch ends with it or with an earlier one.
        if (stopping_ || failed_ || next_ >= jobs_.size()) return;
        index = next_++;
        slot.job = index;
        slot.stop = std::stop_source();
        stop = slot.stop.get_token();
      }
      Result<> result = guarded_fetch(jobs_[index], stop);
      {
        std::lock_guard lock(mutex_);
        slot.job = kIdle;
        if (!result) {
          failed_ = true;
          // Jobs after a failed one can no longer matter.
          for (Slot& other : slots_) {
            if (other.job != kIdle && other.job > index) other.stop.request_stop();
          }
        }
        results_[index] = std::move(result);
      }
      result_ready_.notify_all();
    }
  }

  Result<> guarded_fetch(const DownloadJob& job, std::stop_token stop) {
    try {
      return fetch(job, stop);
    } catch (const std::exception& e) {
      return fail_with(TarnwickError::fail(e.what()));
    }
  }

  Result<> fetch(const DownloadJob& job, std::stop_token stop) {
    const fs::path target = job.path.lexically_normal();
    if (!targets_.acquire(target, stop)) {
      return fail_with(TarnwickError::download("download abandoned"));
    }
    TargetLocks::Download download{job.url, target, job.sha1};
    Result<> result;
    if (!targets_.finished(download)) {
      result = with_retry(
          [&] { return download_file(job.url, job.path, emitter_, client_, job.sha1, options_, stop); },
          options_.attempts, options_.pause, stop);
      if (result) targets_.mark_finished(std::move(download));
    }
    targets_.release(target);
    if (!result) return result;

    std::lock_guard lock(finished_mutex_);
    ++finished_;
    if (emitter_) {
      emitter_->emit<EmitterEvent::MultipleDownloadProgress>(
          BatchProgress{path_text(job.path), finished_, jobs_.size(), std::string(job.kind.text())});
    }
    return {};
  }

  const std::vector<DownloadJob>& jobs_;
  const Emitter* emitter_;
  std::shared_ptr<Client> client_;
  const DownloadOptions& options_;
  TargetLocks targets_;

  std::mutex finished_mutex_;  // held from the count's increment to the end of its event
  std::uint64_t finished_ = 0;

  std::mutex mutex_;
  std::condition_variable result_ready_;
  std::size_t next_ = 0;
  bool failed_ = false;    // a job has failed after its last attempt
  bool stopping_ = false;  // the batch has ended
  std::vector<std::optional<Result<>>> results_;
  std::vector<Slot> slots_;
  std::vector<std::jthread> workers_;  // last: joined before the state above goes
};

}  // namespace

Result<> download_files(std::vector<DownloadJob> jobs, const Emitter* emitter,
                        std::shared_ptr<Client> client, const DownloadOptions& options) {
  if (jobs.empty()) return {};
  Batch batch(jobs, emitter, std::move(client), options);
  return batch.run();
}

}  // namespace tarnwick::http
