#include "http/downloader.hpp"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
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
#include "util/path_text.hpp"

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
  const std::string path_as_text = emitter ? path_text(path) : std::string();

  std::uint64_t downloaded = 0;
  for (;;) {
    auto piece = response->next_piece(options.piece_wait);
    if (!piece) {
      if (piece.error().kind() == TarnwickError::Kind::Timeout) return fail_with(piece.error());
      return fail_with(TarnwickError::download(std::string(kConnectionDead)));
    }
    if (!*piece) break;
    const auto arrived = Clock::now();
    const std::string_view bytes = **piece;
    downloaded += bytes.size();
    if (auto written = file->write(bytes); !written) return written;
    if (hasher) hasher->update(bytes);
    if (emitter) {
      emitter->emit<EmitterEvent::SingleDownloadProgress>(
          FileProgress{path_as_text, downloaded, total});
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

struct Batch {
  const Emitter* emitter;
  std::shared_ptr<Client> client;
  DownloadOptions options;
  std::uint64_t total;
  TargetLocks targets;
  std::mutex finished_mutex;
  std::uint64_t finished = 0;

  Result<> run(const DownloadJob& job, std::stop_token stop) {
    const fs::path target = job.path.lexically_normal();
    if (!targets.acquire(target, stop)) {
      return fail_with(TarnwickError::download("download abandoned"));
    }
    TargetLocks::Download download{job.url, target, job.sha1};
    Result<> result;
    if (!targets.finished(download)) {
      result = with_retry(
          [&] {
            return download_file(job.url, job.path, emitter, client, job.sha1, options, stop);
          },
          options.attempts, options.pause, stop);
      if (result) targets.mark_finished(std::move(download));
    }
    targets.release(target);
    if (!result) return result;

    std::lock_guard lock(finished_mutex);
    ++finished;
    if (emitter) {
      emitter->emit<EmitterEvent::MultipleDownloadProgress>(
          BatchProgress{path_text(job.path), finished, total, std::string(job.kind.text())});
    }
    return {};
  }
};

// A started job: its thread and its result, kept until its turn comes.
struct Running {
  std::future<Result<>> result;
  std::jthread thread;
};

}  // namespace

Result<> download_files(std::vector<DownloadJob> jobs, const Emitter* emitter,
                        std::shared_ptr<Client> client, const DownloadOptions& options) {
  Batch batch{emitter, std::move(client), options, jobs.size(), {}, {}, 0};
  std::deque<Running> window;
  std::size_t next = 0;

  const auto start = [&](const DownloadJob& job) {
    std::promise<Result<>> promise;
    Running running{promise.get_future(), {}};
    running.thread = std::jthread([&batch, &job, promise = std::move(promise)](
                                      std::stop_token stop) mutable {
      try {
        promise.set_value(batch.run(job, stop));
      } catch (const std::exception& e) {
        promise.set_value(fail_with(TarnwickError::fail(e.what())));
      }
    });
    window.push_back(std::move(running));
  };

  while (next < jobs.size() || !window.empty()) {
    while (window.size() < kDownloadWindow && next < jobs.size()) start(jobs[next++]);
    Result<> result = window.front().result.get();
    window.pop_front();
    if (!result) {
      for (auto& running : window) running.thread.request_stop();
      window.clear();  // joins the stopped jobs
      return result;
    }
  }
  return {};
}

}  // namespace tarnwick::http
