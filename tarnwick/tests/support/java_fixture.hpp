#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::testing {

// The system's Java launcher: $JAVA_HOME/bin/java when that exists, else /usr/bin/java.
std::filesystem::path system_java();

// Java sources compiled into a jar.
struct JarSpec {
  std::map<std::string, std::string> sources;  // file name ("ProbeGame.java") -> source text
  std::string main_class = {};                 // the manifest's Main-Class; none when empty
  std::vector<std::filesystem::path> classpath = {};  // jars the sources compile against
};

// The jar built from `recipe` with javac and jar. Jars are cached by their content in the
// temporary folder, so the test processes share each build; throws when the build fails.
std::filesystem::path build_jar(const JarSpec& recipe);

// A game whose behaviour the system property probe.mode picks:
//   "args"    writes "arg:<argument>" for each argument, then "cwd:<working folder>";
//   "console" writes "first\r\n", "second\n", "\n", "bad \xff byte\n" and "last" without line end;
//   "sleep"   writes "ready" and sleeps two minutes;
//   "silent"  writes nothing.
// It then exits with the code of the property probe.exit (0 by default). Main class: ProbeGame.
std::filesystem::path probe_game_jar();

// An installer processor, class ProbeProcessor, doing its arguments in order:
//   --write FILE TEXT     writes TEXT (UTF-8) to FILE
//   --append FILE TEXT    appends TEXT and a line feed to FILE
//   --args FILE           writes all of its arguments to FILE, one per line
//   --load CLASS          loads CLASS from its class path (fails when it is missing)
//   --chatty KIB          writes KIB KiB to standard error, then as much to standard output
//   --fail TEXT CODE      writes TEXT to standard error and exits with CODE
std::filesystem::path probe_processor_jar();
// A library jar with the class ProbeHelper, for processor class paths.
std::filesystem::path probe_helper_jar();

// Writes a stand-in for a Java runtime's launcher at `executable` (folders created): a script
// that runs the system's Java with its own arguments. With `record_dir`, it first stores there
// its arguments ("arguments", each followed by a NUL byte) and its working folder ("working_dir").
void write_java_stand_in(const std::filesystem::path& executable,
                         const std::optional<std::filesystem::path>& record_dir = std::nullopt);
// What a stand-in stored in `record_dir`.
std::vector<std::string> recorded_arguments(const std::filesystem::path& record_dir);
std::filesystem::path recorded_working_dir(const std::filesystem::path& record_dir);

}  // namespace tarnwick::testing
