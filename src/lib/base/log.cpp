/*
 * Sends log records to a shared list of sinks through one spdlog logger per target, made on first
 * use. The registry is created by the first call that needs it and also replaces spdlog's default
 * logger, so records logged through that one take the same form and reach the same sinks. A sink
 * added later goes to the existing loggers and into the list for those still to be made.
 */
#include "lib/base/log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <ctime>
#include <map>
#include <mutex>

namespace vv::log {
namespace {

std::string_view level_name(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return "TRACE";
    case spdlog::level::debug: return "DEBUG";
    case spdlog::level::info: return "INFO";
    case spdlog::level::warn: return "WARN";
    case spdlog::level::err: return "ERROR";
    // Critical records end up here as well and are written as ERROR.
    default: return "ERROR";
  }
}

// Formats every record, the engine's included, in the one record form.
class RecordFormatter final : public spdlog::formatter {
 public:
  // The record carries the time of formatting, as msg.time is not read; a logger without a name is
  // shown as kMain.
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
    const std::string target = msg.logger_name.size() ? std::string(msg.logger_name.data(), msg.logger_name.size())
                                                      : std::string(kMain);
    const std::string line = format_record(target, level_name(msg.level),
                                           std::string_view(msg.payload.data(), msg.payload.size()));
    dest.append(line.data(), line.data() + line.size());
    dest.push_back('\n');
  }
  std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<RecordFormatter>(); }
};

// The mutex guards the list and the map. Each logger holds its own copy of the sinks, so a change
// to the list alone does not reach loggers already made.
struct Registry {
  std::mutex mutex;
  std::vector<spdlog::sink_ptr> sinks;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;

  Registry() {
    auto out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    out->set_formatter(std::make_unique<RecordFormatter>());
    sinks.push_back(out);
    auto engine = std::make_shared<spdlog::logger>("tarnwick", sinks.begin(), sinks.end());
    engine->set_level(spdlog::level::info);
    engine->flush_on(spdlog::level::info);
    spdlog::set_default_logger(engine);
    // Kept under the empty name so that add_sink and flush reach it too; its records still show
    // "tarnwick".
    loggers.emplace("", engine);
  }

  std::shared_ptr<spdlog::logger> logger(std::string_view target) {
    // One lock covers both the lookup and the creation, so two threads asking for the same new
    // target get the same logger.
    std::lock_guard lock(mutex);
    if (auto it = loggers.find(target); it != loggers.end()) return it->second;
    auto created = std::make_shared<spdlog::logger>(std::string(target), sinks.begin(), sinks.end());
    created->set_level(spdlog::level::info);
    // Every record is written out at once: a crash or a kill loses none.
    created->flush_on(spdlog::level::info);
    loggers.emplace(std::string(target), created);
    return created;
  }
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

std::string format_record(std::string_view target, std::string_view level, std::string_view message) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "[%Y-%m-%d][%H:%M:%S]", &utc);
  std::string line = stamp;
  line.append("[").append(target).append("][").append(level).append("] ");
  for (const char c : message) {
    if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else line += c;
  }
  return line;
}

void info(std::string_view target, std::string_view message) {
  // The message is passed as an argument, not as the format, so braces in it are written
  // unchanged.
  registry().logger(target)->info("{}", message);
}
void error(std::string_view target, std::string_view message) {
  registry().logger(target)->error("{}", message);
}
void warn(std::string_view target, std::string_view message) {
  registry().logger(target)->warn("{}", message);
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
  Registry& r = registry();
  // Set before the sink is attached, so that none of these loggers' records reaches it in another
  // format.
  sink->set_formatter(std::make_unique<RecordFormatter>());
  std::lock_guard lock(r.mutex);
  r.sinks.push_back(sink);
  for (auto& [name, logger] : r.loggers) logger->sinks().push_back(sink);
}

void flush() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto& [name, logger] : r.loggers) logger->flush();
}

}  // namespace vv::log
