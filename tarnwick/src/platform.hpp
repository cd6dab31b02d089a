#pragma once

#include <string_view>

namespace tarnwick {

// The facts about the machine that the documents' rules, the natives, the Java runtime and the
// game's command line depend on. The program runs with `host()`; the Windows values stay
// available so that documents can be checked as the game's own platform reads them.
struct Platform {
  std::string_view os_name;              // rule `os.name`: "windows", "linux"
  std::string_view arch;                 // rule `os.arch`: "x86_64"
  std::string_view natives_classifier;   // library classifier key: "natives-windows"
  std::string_view java_runtime_key;     // key of the Java runtime list: "windows-x64"
  std::string_view java_executable;      // file under the runtime's bin folder: "javaw"
  std::string_view classpath_separator;  // ";" on Windows, ":" elsewhere

  static const Platform& windows();
  static const Platform& linux();
  // The platform this program was built for.
  static const Platform& host();
  // "windows" or "linux"; nullptr for any other name.
  static const Platform* by_name(std::string_view name);

  bool operator==(const Platform&) const = default;
};

}  // namespace tarnwick
