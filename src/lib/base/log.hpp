#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace spdlog::sinks {
class sink;
}

namespace vv::log {

// The back end's targets.
inline constexpr std::string_view kMain = "redovuravi_zez";
inline constexpr std::string_view kCommands = "redovuravi_zez::commands";
inline constexpr std::string_view kError = "redovuravi_zez::error";

// One record at level Info or Error under `target`, written to every target of the log
// (standard output, and the log file once it is open). Debug records are dropped.
void info(std::string_view target, std::string_view message);
void error(std::string_view target, std::string_view message);
void warn(std::string_view target, std::string_view message);

// The one record form: [YYYY-MM-DD][HH:MM:SS][target][LEVEL] message (UTC); CR and LF inside the
// message are escaped so that a record never spans two lines.
std::string format_record(std::string_view target, std::string_view level, std::string_view message);

// Adds a target to every logger, the engine's too (the log file at start-up; a recording sink in
// tests).
void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);
// Writes out whatever the targets hold.
void flush();

}  // namespace vv::log
