#pragma once

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/log.hpp"

namespace vv::testing {

// The log's records from now on, each as its written line (without the line end). Records are
// process-wide: a capture sees every record written while it lives, from any thread.
class LogCapture {
 public:
  LogCapture() : sink_(shared_sink()) { first_ = sink_->size(); }

  std::vector<std::string> lines() const { return sink_->since(first_); }
  // The records whose line ends in "[target][LEVEL] message".
  std::vector<std::string> messages(std::string_view target, std::string_view level = "INFO") const {
    const std::string marker = "[" + std::string(target) + "][" + std::string(level) + "] ";
    std::vector<std::string> found;
    for (const auto& line : lines()) {
      if (auto at = line.find(marker); at != std::string::npos) found.push_back(line.substr(at + marker.size()));
    }
    return found;
  }

 private:
  class Sink final : public spdlog::sinks::base_sink<std::mutex> {
   public:
    std::size_t size() {
      std::lock_guard lock(mutex_);
      return lines_.size();
    }
    std::vector<std::string> since(std::size_t first) {
      std::lock_guard lock(mutex_);
      return {lines_.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines_.size())), lines_.end()};
    }

   protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
      spdlog::memory_buf_t formatted;
      formatter_->format(msg, formatted);
      std::string line(formatted.data(), formatted.size());
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      lines_.push_back(std::move(line));
    }
    void flush_() override {}

   private:
    std::vector<std::string> lines_;
  };

  static std::shared_ptr<Sink> shared_sink() {
    static const std::shared_ptr<Sink> sink = [] {
      auto created = std::make_shared<Sink>();
      log::add_sink(created);
      return created;
    }();
    return sink;
  }

  std::shared_ptr<Sink> sink_;
  std::size_t first_ = 0;
};

}  // namespace vv::testing
