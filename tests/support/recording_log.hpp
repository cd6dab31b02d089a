#pragma once

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/base/log.hpp"

namespace vv::testing {

struct LogRecord {
  std::string target;
  std::string level;  // "INFO", "ERROR", ...
  std::string message;
  bool operator==(const LogRecord&) const = default;
};

// Every record the log writes while a test runs. Install it with `RecordingLog::get()`, which
// adds it to the log once per process; `clear()` at the start of a test.
class RecordingLog final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static RecordingLog& get() {
    static const std::shared_ptr<RecordingLog> instance = [] {
      auto sink = std::make_shared<RecordingLog>();
      vv::log::add_sink(sink);
      return sink;
    }();
    return *instance;
  }

  std::vector<LogRecord> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<LogRecord> records_for(std::string_view target) {
    std::lock_guard lock(mutex_);
    std::vector<LogRecord> out;
    for (const auto& r : records_) {
      if (r.target == target) out.push_back(r);
    }
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string level = msg.level == spdlog::level::err    ? "ERROR"
                        : msg.level == spdlog::level::warn ? "WARN"
                        : msg.level == spdlog::level::info ? "INFO"
                                                           : "OTHER";
    records_.push_back({std::string(msg.logger_name.data(), msg.logger_name.size()),
                        std::move(level), std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}

 private:
  std::vector<LogRecord> records_;  // guarded by the sink's own mutex_
};

}  // namespace vv::testing
