#include "support/java_fixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/samples.hpp"
#include "util/child_process.hpp"
#include "util/sha1_hasher.hpp"

namespace tarnwick::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProbeGame = R"java(
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

public class ProbeGame {
  public static void main(String[] args) throws Exception {
    PrintStream out = System.out;
    switch (System.getProperty("probe.mode", "args")) {
      case "args":
        for (String arg : args) out.write(("arg:" + arg + "\n").getBytes(StandardCharsets.UTF_8));
        out.write(("cwd:" + System.getProperty("user.dir") + "\n").getBytes(StandardCharsets.UTF_8));
        break;
      case "console":
        out.write("first\r\nsecond\n\nbad \u00ff byte\nlast".getBytes(StandardCharsets.ISO_8859_1));
        break;
      case "sleep":
        out.write("ready\n".getBytes(StandardCharsets.UTF_8));
        out.flush();
        Thread.sleep(120000);
        break;
      default:
        break;
    }
    out.flush();
    System.exit(Integer.getInteger("probe.exit", 0));
  }
}
)java";

// Each option moves `i` past its operands, so an operand that looks like an option is not carried
// out. --chatty writes all of standard error before standard output; a parent that drains only
// standard output first would block once the error pipe is full. --load finds its class by name at
// run time, so this source compiles without the helper.
constexpr const char* kProbeProcessor = R"java(
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;

public class ProbeProcessor {
  public static void main(String[] a) throws Exception {
    for (int i = 0; i < a.length; i++) {
      switch (a[i]) {
        case "--write":
          Files.write(Paths.get(a[i + 1]), a[i + 2].getBytes(StandardCharsets.UTF_8));
          i += 2;
          break;
        case "--append":
          Files.write(Paths.get(a[i + 1]), (a[i + 2] + "\n").getBytes(StandardCharsets.UTF_8),
                      StandardOpenOption.CREATE, StandardOpenOption.APPEND);
          i += 2;
          break;
        case "--args":
          Files.write(Paths.get(a[i + 1]), String.join("\n", a).getBytes(StandardCharsets.UTF_8));
          i += 1;
          break;
        case "--load":
          Class.forName(a[i + 1]);
          i += 1;
          break;
        case "--chatty": {
          byte[] block = new byte[1024];
          java.util.Arrays.fill(block, (byte) 'x');
          int count = Integer.parseInt(a[i + 1]);
          for (int k = 0; k < count; k++) System.err.write(block);
          System.err.flush();
          for (int k = 0; k < count; k++) System.out.write(block);
          System.out.flush();
          i += 1;
          break;
        }
        case "--fail":
          System.err.print(a[i + 1]);
          System.err.flush();
          System.exit(Integer.parseInt(a[i + 2]));
          break;
        default:
          break;
      }
    }
  }
}
)java";

// The class has no package, so its plain name is what --load takes.
constexpr const char* kProbeHelper = R"java(
public class ProbeHelper {
  public static String name() { return "helper"; }
}
)java";

// The text in single quotes for a POSIX shell.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and the quoting reopened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing before the check brings write errors to light here; the destructor would drop them
  // silently.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void run_tool(const fs::path& program, std::vector<std::string> arguments) {
  // A tool that could not be run gives an error here, while one that ran and failed is recognised
  // below by its exit code.
  auto ran = run_capturing(ChildSpec{.program = program, .arguments = std::move(arguments)});
  if (!ran) throw std::runtime_error(program.string() + ": " + ran.error().debug());
  if (ran->exit_code != 0) {
    throw std::runtime_error(program.string() + " failed (" + std::to_string(ran->exit_code) + "): " + ran->error +
                             ran->output);
  }
}

fs::path cache_dir() {
  // The user id keeps users of one machine from sharing a folder that only one of them may write
  // to.
  const auto dir = fs::temp_directory_path() / ("tarnwick-java-" + std::to_string(::getuid()));
  fs::create_directories(dir);
  return dir;
}

}  // namespace

fs::path system_java() {
  // An empty JAVA_HOME counts as unset.
  if (const char* home = std::getenv("JAVA_HOME"); home && *home) {
    const auto java = fs::path(home) / "bin" / "java";
    if (fs::exists(java)) return java;
  }
  return "/usr/bin/java";
}

fs::path build_jar(const JarSpec& recipe) {
  // The map yields its sources in name order, so equal recipes give equal keys. The NUL separators
  // keep neighbouring texts apart: without them "ab" and "c" would hash like "a" and "bc". Class
  // path jars enter by path, which for jars from build_jar is itself derived from their recipe.
  Sha1Hasher key;
  key.update(recipe.main_class);
  for (const auto& [name, source] : recipe.sources) {
    key.update(std::string(1, '\0') + name + std::string(1, '\0') + source);
  }
  for (const auto& jar : recipe.classpath) key.update(std::string(1, '\0') + jar.string());
  const auto jar = cache_dir() / (key.hex_digest() + ".jar");
  if (fs::exists(jar)) return jar;

  // mkdtemp replaces the X characters in this string, so `work` must be set after the call. The
  // folder lies inside the cache folder, which lets the final rename stay within one file system.
  std::string pattern = (cache_dir() / "build-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  const fs::path work = pattern;
  fs::create_directories(work / "src");
  fs::create_directories(work / "classes");

  // /usr/bin/java is often a symbolic link; resolving it leads to the JDK's own folder, where
  // javac and jar are.
  const auto tools = fs::canonical(system_java()).parent_path();
  std::vector<std::string> javac_arguments{"-encoding", "UTF-8", "-d", (work / "classes").string()};
  if (!recipe.classpath.empty()) {
    std::string classpath;
    for (const auto& entry : recipe.classpath) classpath += (classpath.empty() ? "" : ":") + entry.string();
    javac_arguments.insert(javac_arguments.end(), {"-cp", classpath});
  }
  for (const auto& [name, source] : recipe.sources) {
    // Names must be plain file names, since no folders are created below "src".
    write_text(work / "src" / name, source);
    javac_arguments.push_back((work / "src" / name).string());
  }
  run_tool(tools / "javac", javac_arguments);

  std::vector<std::string> jar_arguments{"--create", "--file", (work / "out.jar").string()};
  if (!recipe.main_class.empty()) jar_arguments.insert(jar_arguments.end(), {"--main-class", recipe.main_class});
  // -C makes entry names start at the class folder, as class loading by name requires.
  jar_arguments.insert(jar_arguments.end(), {"-C", (work / "classes").string(), "."});
  run_tool(tools / "jar", jar_arguments);

  fs::rename(work / "out.jar", jar);  // complete jars only; a parallel build of the same jar is equal
  fs::remove_all(work);
  return jar;
}

fs::path probe_game_jar() { return build_jar({.sources = {{"ProbeGame.java", kProbeGame}}, .main_class = "ProbeGame"}); }

fs::path probe_processor_jar() {
  return build_jar({.sources = {{"ProbeProcessor.java", kProbeProcessor}}, .main_class = "ProbeProcessor"});
}

fs::path probe_helper_jar() { return build_jar({.sources = {{"ProbeHelper.java", kProbeHelper}}}); }

void write_java_stand_in(const fs::path& executable, const std::optional<fs::path>& record_dir) {
  fs::create_directories(executable.parent_path());
  std::string script = "#!/bin/sh\n";
  if (record_dir) {
    // printf repeats its format for each argument. The NUL end keeps spaces and line breaks within
    // an argument intact.
    script += "printf '%s\\0' \"$@\" > " + shell_quoted((*record_dir / "arguments").string()) + "\n";
    // -P resolves symbolic links, so the recorded folder can differ in spelling from the one a
    // test passed.
    script += "pwd -P > " + shell_quoted((*record_dir / "working_dir").string()) + "\n";
  }
  // exec replaces the shell, so the process id, signals and exit code are those of Java. The Java
  // path is fixed when the script is written.
  script += "exec " + shell_quoted(system_java().string()) + " \"$@\"\n";
  write_text(executable, script);
  // A newly created stream file is not executable, so these bits are needed before the script can
  // be launched.
  fs::permissions(executable, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
}

std::vector<std::string> recorded_arguments(const fs::path& record_dir) {
  const auto bytes = read_file(record_dir / "arguments");
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Each NUL ends one argument, so two in a row give an empty argument; text after the last NUL is
  // ignored.
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
    arguments.push_back(bytes.substr(start, end - start));
  }
  return arguments;
}

fs::path recorded_working_dir(const fs::path& record_dir) {
  auto text = read_file(record_dir / "working_dir");
  // pwd ends its output with one line feed, which is not part of the path.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace tarnwick::testing
