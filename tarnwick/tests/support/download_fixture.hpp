#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/client.hpp"
#include "http/downloader.hpp"
#include "minecraft/emitter.hpp"
#include "support/samples.hpp"
#include "support/test_server.hpp"

namespace tarnwick::testing {

// A client that talks to the loopback server directly, whatever the environment's proxy.
inline std::shared_ptr<http::Client> loopback_client() {
  http::ClientOptions options;
  options.proxy = "";
  options.head_timeout = std::chrono::seconds(5);
  return http::Client::create(std::move(options));
}

// The downloader's limits, shortened for tests.
inline http::DownloadOptions quick_download_options() {
  http::DownloadOptions options;
  options.piece_wait = std::chrono::milliseconds(400);
  options.stall_limit = std::chrono::seconds(5);
  options.attempts = 3;
  options.pause = std::chrono::milliseconds(100);
  return options;
}

// Records the payloads of one event, in the order the listener got them. The record outlives
// the listener's thread, so the emitter may go away after it.
template <EmitterEvent Event>
class EventLog {
 public:
  explicit EventLog(const Emitter& emitter) : record_(std::make_shared<Record>()) {
    emitter.on<Event>([record = record_](const EventPayload<Event>& payload) {
      {
        std::lock_guard lock(record->mutex);
        record->payloads.push_back(payload);
      }
      record->changed.notify_all();
    });
  }
  // The payloads so far, once there are at least `count` of them (or after a few seconds).
  std::vector<EventPayload<Event>> wait_for(std::size_t count) const {
    std::unique_lock lock(record_->mutex);
    record_->changed.wait_for(lock, std::chrono::seconds(5),
                              [&] { return record_->payloads.size() >= count; });
    return record_->payloads;
  }
  // Every payload; call it once the emitter's last handle is gone.
  std::vector<EventPayload<Event>> all() const { return wait_for(0); }

 private:
  struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<EventPayload<Event>> payloads;
  };
  std::shared_ptr<Record> record_;
};

// A loopback server, a temporary folder and a client, dropped in the order that lets the
// server stop at once.
class DownloadFixture : public ::testing::Test {
 protected:
  // The entries below `folder` (temporary files included), sorted.
  std::vector<std::string> files_in(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      names.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The regular files below `folder` (temporary files included), sorted.
  std::vector<std::string> regular_files_in(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    for (const auto& name : files_in(folder)) {
      if (std::filesystem::is_regular_file(folder / name)) names.push_back(name);
    }
    return names;
  }

  // The downloads' context: the fixture's client and its options as they are now.
  http::DownloadContext context(const http::ProgressSink* progress = nullptr) const {
    return {.client = *client, .progress = progress, .options = options};
  }

  TestServer server;
  TempDir dir;
  std::shared_ptr<http::Client> client = loopback_client();
  http::DownloadOptions options = quick_download_options();
};

}  // namespace tarnwick::testing
