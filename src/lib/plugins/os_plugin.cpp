/*
 * Tells the page about the system it runs on. Some answers are fixed for Linux; the others are
 * worked out anew at each call from `uname`, os-release and the environment.
 */
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>

#include "lib/plugins/command_args.hpp"
#include "lib/plugins/platform_plugins.hpp"

namespace vv {
namespace {

std::string machine() {
  utsname name{};
  return uname(&name) == 0 ? name.machine : "unknown";
}

// The system's release: VERSION_ID of os-release ("12"), else the kernel's release.
std::string version() {
  std::ifstream release("/etc/os-release");
  for (std::string line; std::getline(release, line);) {
    if (!line.starts_with("VERSION_ID=")) continue;
    // 11 is the length of "VERSION_ID=". The line VERSION_ID="12" leaves "12" in quotes, which the
    // next step strips; an empty value lets the search go on.
    std::string value = line.substr(11);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!value.empty()) return value;
  }
  utsname name{};
  return uname(&name) == 0 ? name.release : "unknown";
}

// The user's locale as a language tag ("fr_FR.UTF-8" -> "fr-FR"); null for none or "C".
Json locale() {
  // In order of precedence, as in POSIX; an empty variable counts as unset.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string tag(value);
    tag = tag.substr(0, tag.find_first_of(".@"));
    // The first variable that is set decides: LC_ALL=C.UTF-8 is cut to "C" and gives null even
    // when LANG names a language.
    if (tag == "C" || tag == "POSIX" || tag.empty()) return nullptr;
    for (char& c : tag)
      if (c == '_') c = '-';
    return tag;
  }
  return nullptr;
}

}  // namespace

Plugin make_os_plugin() {
  // Turns a function without parameters into a command handler that ignores its arguments and
  // always resolves.
  const auto value = [](auto compute) {
    return [compute](const Json&, CommandContext&) { return resolve(compute()); };
  };
  return Plugin{"os",
                {
                    {"arch", value([] { return Json(machine()); })},
                    {"exe_extension", value([] { return Json(""); })},
                    {"family", value([] { return Json("unix"); })},
                    {"locale", value(locale)},
                    {"type", value([] { return Json("linux"); })},
                    {"platform", value([] { return Json("linux"); })},
                    {"version", value([] { return Json(version()); })},
                }};
}

}  // namespace vv
