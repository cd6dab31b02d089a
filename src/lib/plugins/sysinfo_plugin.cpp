/*
 * Answers the memory command from the Linux sysinfo call. Available memory is free plus buffer
 * memory, so the page cache counts as used.
 */
#include <sys/sysinfo.h>

#include <cstdint>

#include "lib/plugins/command_args.hpp"
#include "lib/plugins/platform_plugins.hpp"

namespace vv {
namespace {

// {total, available, used} in bytes.
Answer memory(const Json&, CommandContext&) {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return reject("system memory information is not available");
  // The counts are in units of this many bytes: 1000 units of 4096 are 4096000 bytes.
  const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  const std::uint64_t total = info.totalram * unit;
  const std::uint64_t available = (info.freeram + info.bufferram) * unit;
  return resolve(Json{{"total", total}, {"available", available}, {"used", total - available}});
}

}  // namespace

Plugin make_sysinfo_plugin() { return Plugin{"sysinfo", {{"memory", memory}}}; }

}  // namespace vv
