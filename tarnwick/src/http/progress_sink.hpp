#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick::http {

// One finished job of a download batch.
struct BatchProgress {
  std::string path;
  std::uint64_t current = 0;  // files finished so far, this one included
  std::uint64_t total = 0;    // jobs in the batch
  std::string kind;           // "Asset", "Library", "Java" or "Custom"
  bool operator==(const BatchProgress&) const = default;
};

// One piece of a file has been written.
struct FileProgress {
  std::string path;
  std::uint64_t downloaded = 0;  // bytes written so far in this attempt
  std::uint64_t total = 0;       // the response's Content-Length, 0 without one
  bool operator==(const FileProgress&) const = default;
};

// Where the downloads report how far they are. Each report hands over the function that makes
// its record, so that a sink that nobody listens to makes none. Called from the downloads'
// threads.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void file_progress(const std::function<FileProgress()>& make) const = 0;
  virtual void batch_progress(const std::function<BatchProgress()>& make) const = 0;
};

}  // namespace tarnwick::http
