#include "minecraft/processors.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <stop_token>
#include <thread>

#include "minecraft/maven.hpp"
#include "support/java_fixture.hpp"
#include "support/samples.hpp"
#include "support/zip_builder.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

constexpr const char* kRuntime = "java-runtime-gamma";

TEST(ProcessorArgumentsTest, TemplatesMapToLibraryPathsAndDataValues) {
  // Each entry holds a client and a server value. The expected results use the first of the two,
  // so the server values are there to show up if the wrong side is picked.
  const std::map<std::string, Data> data{
      {"MINECRAFT_JAR", {"/g/versions/1.21.1/1.21.1.jar", "server.jar"}},
      {"MAPPINGS", {"[net.minecraft:client:1.21.1:mappings@txt]", "[s:s:s]"}},
      {"QUOTED", {"'abc'", "'x'"}},
      {"NOT_A_COORDINATE", {"[notacoordinate]", ""}},
      {"SHORT", {"[", ""}},
  };
  // Text in braces is a key into `data`, and a value in brackets is then resolved as a Maven
  // coordinate; an unknown key stays as it was, braces included. Dropping the last character
  // without looking at it explains "[a:b:c": it becomes a:b: with an empty version, hence
  // a/b/b-.jar. In "[g:..:1]" the dots vanish as a folder but stay in the file name. A lone
  // bracket or brace is too short to have content and passes through.
  const struct {
    std::string template_text, expected;
  } cases[] = {
      {"{MINECRAFT_JAR}", "/g/versions/1.21.1/1.21.1.jar"},
      {"{MAPPINGS}", "/g/libraries/net/minecraft/client/1.21.1/client-1.21.1-mappings.txt"},
      {"{QUOTED}", "'abc'"},
      {"{NOT_A_COORDINATE}", "[notacoordinate]"},
      {"{SHORT}", "["},
      {"{MISSING}", "{MISSING}"},
      {"{MINECRAFT_JAR)", "/g/versions/1.21.1/1.21.1.jar"},  // the last character goes, whatever it is
      {"[de.oceanlabs.mcp:mcp_config:1.21.1@zip]", "/g/libraries/de/oceanlabs/mcp/mcp_config/1.21.1/mcp_config-1.21.1.zip"},
      {"[a:b:c", "/g/libraries/a/b/b-.jar"},
      {"[notacoordinate]", "[notacoordinate]"},
      {"[g:..:1]", "/g/libraries/g/1/..-1.jar"},  // never outside the libraries folder
      {"-", "-"},
      {"[", "["},
      {"{", "{"},
      {"--side", "--side"},
      {"", ""},
  };
  std::vector<std::string> templates, expected;
  for (const auto& c : cases) {
    templates.push_back(c.template_text);
    expected.push_back(c.expected);
  }
  // One call maps the whole list, so the comparison also shows that order and count are kept and
  // that an empty argument is not dropped.
  EXPECT_EQ(map_processor_args(templates, data, "/g/libraries"), expected);
}

TEST(ProcessorArgumentsTest, MainClassOfAManifest) {
  // The key must stand at the start of its line in exactly this case, so an indented or lower-case
  // one does not count. The value loses white space at both ends, including the non-ASCII spaces
  // of the second case.
  const struct {
    std::string manifest;
    std::optional<std::string> expected;
  } cases[] = {
      {"Manifest-Version: 1.0\r\nMain-Class: net.minecraftforge.Tool\r\n\r\n", "net.minecraftforge.Tool"},
      {"Main-Class:\t x.Y \u00a0\u3000", "x.Y"},
      {"Main-Class: a:b.C\n", "b.C"},  // after the last colon
      {"Main-Class: First\nMain-Class: Second\n", "First"},
      {"Manifest-Version: 1.0\n main-class: x\nmain-class: y\n Main-Class: z\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(manifest_main_class(c.manifest), c.expected) << c.manifest;
}

// An installed data folder with a runtime, the processor and helper jars and a version document.
class ProcessorRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config.game_dir = dir.path() / "data";
    config.game_version = "1.21.1";
    config.platform = Platform::linux();
    meta.java_version = JavaVersion{kRuntime, 21};
    meta.data = std::map<std::string, Data>{
        {"MAPPINGS", {"[net.minecraft:client:1.21.1:mappings@txt]", ""}},
        {"QUOTED", {"'q'", ""}},
    };
  }

  // The coordinate must be a valid one, because the result of maven_path_of is dereferenced
  // unchecked.
  fs::path library(const std::string& coordinate) { return config.game_dir / "libraries" / *maven_path_of(coordinate); }

  void zip_library(const std::string& coordinate, const std::vector<testing::ZipEntrySpec>& entries) {
    fs::create_directories(library(coordinate).parent_path());
    testing::write_zip(library(coordinate), entries);
  }

  void install_jar(const std::string& coordinate, const fs::path& jar) {
    fs::create_directories(library(coordinate).parent_path());
    fs::copy_file(jar, library(coordinate), fs::copy_options::overwrite_existing);
  }

  // A runtime whose launcher is a shell script instead of Java.
  void fake_runtime(const std::string& script) {
    const auto java = java_executable_path(config, kRuntime);
    fs::create_directories(java.parent_path());
    // The stream is a temporary, closed at the end of this statement. A script still open for
    // writing could not be executed.
    std::ofstream(java) << "#!/bin/sh\n" << script << "\n";
    fs::permissions(java, fs::perms::owner_all);
  }

  // Builds a processor whose class path also holds an entry that is no coordinate, so the runs
  // that use it show that such an entry does not stop them. Leaving `sides` out means no
  // restriction, while an empty list matches no side at all.
  Processor processor(std::vector<std::string> args, std::optional<std::vector<std::string>> sides = std::nullopt) {
    return Processor{.classpath = {"test:helper:1", "not-a-coordinate"},
                     .args = std::move(args),
                     .sides = std::move(sides),
                     .outputs = std::nullopt,
                     .jar = "test:processor:1"};
  }

  std::string out(const std::string& name) const { return (dir.path() / name).string(); }
  std::string read(const std::string& name) const {
    // The marker keeps a file that was never written apart from one that is empty.
    return fs::exists(out(name)) ? testing::read_file(out(name)) : std::string("<none>");
  }

  // Reads the flags from the fixture's own `meta`, which the run updates in place. `processors`
  // must be set.
  std::vector<bool> successes() const {
    std::vector<bool> flags;
    for (const auto& p : *meta.processors) flags.push_back(p.success);
    return flags;
  }

  testing::TempDir dir;
  GameConfig config;
  VersionMeta meta;
};

TEST_F(ProcessorRunTest, RunsPendingClientProcessorsOnceWithMappedArguments) {
  testing::write_java_stand_in(java_executable_path(config, kRuntime));
  install_jar("test:processor:1", testing::probe_processor_jar());
  install_jar("test:helper:1", testing::probe_helper_jar());
  const auto runs = out("runs.txt");
  auto already = processor({"--append", runs, "already"});
  already.success = true;
  // Of these five, the second and fourth are due. The first is for the server alone, the third is
  // already done, and the last names no side. Each appends its own word to runs.txt, so that file
  // shows which ran and in what order.
  meta.processors = std::vector<Processor>{
      processor({"--append", runs, "server"}, std::vector<std::string>{"server"}),
      processor({"--load", "ProbeHelper", "--args", out("args.txt"), "{MAPPINGS}", "[g:a:1@zip]", "{MISSING}",
                 "--append", runs, "both"},
                std::vector<std::string>{"server", "client"}),
      already,
      processor({"--chatty", "2048", "--write", out("out.txt"), "{QUOTED}", "--append", runs, "any"}),
      processor({"--append", runs, "none"}, std::vector<std::string>{}),
  };

  auto ran = run_installer_processors(config, meta, nullptr);
  ASSERT_TRUE(ran) << ran.error().display();
  EXPECT_EQ(read("runs.txt"), "both\nany\n");
  // The arguments arrive in their given order with the templates replaced: {MAPPINGS} through the
  // data map, [g:a:1@zip] directly, and {MISSING} untouched.
  EXPECT_EQ(read("args.txt"), "--load\nProbeHelper\n--args\n" + out("args.txt") + "\n" +
                                  library("net.minecraft:client:1.21.1:mappings@txt").string() + "\n" +
                                  library("g:a:1@zip").string() + "\n{MISSING}\n--append\n" + runs + "\nboth");
  EXPECT_EQ(read("out.txt"), "'q'");
  // Skipped processors keep the flag they had: false for the server and the empty list, true for
  // the one done before.
  EXPECT_THAT(successes(), ElementsAre(false, true, true, true, false));

  // Done processors are not run again.
  ran = run_installer_processors(config, meta, nullptr);
  ASSERT_TRUE(ran) << ran.error().display();
  EXPECT_EQ(read("runs.txt"), "both\nany\n");
}

TEST_F(ProcessorRunTest, AFailingProcessorEndsTheRunWithItsStandardError) {
  testing::write_java_stand_in(java_executable_path(config, kRuntime));
  install_jar("test:processor:1", testing::probe_processor_jar());
  const auto runs = out("runs.txt");
  meta.processors = std::vector<Processor>{
      processor({"--append", runs, "first"}),
      processor({"--append", runs, "second", "--fail", "Patching failed: no input\n", "3"}),
      processor({"--append", runs, "third"}),
  };

  auto ran = run_installer_processors(config, meta, nullptr);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().kind(), TarnwickError::Kind::Fail);
  EXPECT_EQ(ran.error().display(), "Operation failed: Processor failed: Patching failed: no input\n");
  // The second processor appends its word before it fails, and the third is not started.
  EXPECT_EQ(read("runs.txt"), "first\nsecond\n");
  // The first keeps its success although the run as a whole failed, so a later run can go on from
  // the second.
  EXPECT_THAT(successes(), ElementsAre(true, false, false));
}

TEST_F(ProcessorRunTest, ChildFailuresAndTheCommandLine) {
  zip_library("test:processor:1", {{"META-INF/", ""},
                                                   {"META-INF/MANIFEST.MF", "Main-Class: net.Tool\r\n"}});
  meta.processors = std::vector<Processor>{processor({"{QUOTED}", "x y"})};
  // With no class path entries, -cp must hold the jar alone.
  meta.processors->front().classpath = {};
  // The first script writes its arguments one per line. The second sends a byte that is not valid
  // UTF-8 (octal 377), which must come back as the replacement character, EF BF BD; its standard
  // output must not reach the error. The third dies by a signal without writing, so the message
  // ends after the prefix.
  const struct {
    std::string script;
    std::string error;  // empty: success
  } cases[] = {
      {"printf '%s\\n' \"$@\" > '" + out("argv") + "'", ""},
      {"printf 'bad \\377 byte\\n' >&2; echo ignored; exit 2", "Operation failed: Processor failed: bad \xEF\xBF\xBD byte\n"},
      {"kill -KILL $$", "Operation failed: Processor failed: "},
  };
  for (const auto& c : cases) {
    fake_runtime(c.script);
    // The first case sets the flag, and a processor marked as done would be skipped in the next
    // ones.
    meta.processors->front().success = false;
    auto ran = run_installer_processors(config, meta, nullptr);
    if (c.error.empty()) {
      ASSERT_TRUE(ran) << ran.error().display();
    } else {
      ASSERT_FALSE(ran) << c.script;
      EXPECT_EQ(ran.error().display(), c.error);
    }
  }
  // An empty class path puts no empty entry (the current folder) before the jar.
  EXPECT_EQ(read("argv"), "-cp\n" + library("test:processor:1").string() + "\nnet.Tool\n'q'\nx y\n");
}

TEST_F(ProcessorRunTest, AProcessorThatDoesNotEndIsEndedAtItsTimeLimitOrAtAStop) {
  zip_library("test:processor:1", {{"META-INF/", ""}, {"META-INF/MANIFEST.MF", "Main-Class: net.Tool\r\n"}});
  meta.processors = std::vector<Processor>{processor({})};
  meta.processors->front().classpath = {};
  const std::string timed_out = "Operation failed: Processor timed out: " + library("test:processor:1").string();
  // Open and closed streams are separate cases because the end of output is not the end of the
  // process. With closed streams reading finishes at once while the process sleeps on, and the
  // time limit must still apply.
  const struct {
    const char* name;
    std::string script;
    bool stop;
    std::string error;
  } cases[] = {
      {"output streams open", "echo started; exec sleep 600", false, timed_out},
      {"output streams closed", "exec sleep 600 >/dev/null 2>&1", false, timed_out},
      {"a stop request", "exec sleep 600", true, "Operation failed: Stopped on request."},
  };
  config.processor_time_limit = std::chrono::milliseconds(300);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The shell writes its own pid, and exec then replaces it with sleep under the same pid, so
    // the number found below is that of the process to be ended.
    fake_runtime("echo $$ > '" + out("pid") + "'; " + c.script);
    meta.processors->front().success = false;
    std::stop_source stop;
    // With the limit far away only the stop request can end the run within the ten seconds checked
    // below. The value stays in `config`, so the stop case comes last.
    if (c.stop) config.processor_time_limit = std::chrono::minutes(10);
    // Declared after `stop`, so it is destroyed first: its thread is joined while the stop source
    // still exists.
    std::jthread stopper;
    if (c.stop) {
      stopper = std::jthread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.request_stop();
      });
    }
    const auto begun = std::chrono::steady_clock::now();
    auto ran = run_installer_processors(config, meta, nullptr, stop.get_token());
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().display(), c.error);
    EXPECT_FALSE(meta.processors->front().success);
    // The processor is gone, not left running. On a busy machine it may be ended before its
    // shell has written its pid: then there is no process to look for.
    if (const std::string pid = read("pid"); !pid.empty() && std::isdigit(static_cast<unsigned char>(pid[0]))) {
      // Signal 0 delivers nothing and just asks whether the pid exists. A child that has died but
      // was not waited for would still exist, so this also requires the run to have reaped it.
      EXPECT_NE(::kill(std::stoi(pid), 0), 0);
    }
  }
}

TEST_F(ProcessorRunTest, FailuresBeforeAnyProcessRuns) {
  zip_library("test:plain:1", {{"META-INF/", ""}, {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"}});
  zip_library("test:tool:1", {{"META-INF/", ""}, {"META-INF/MANIFEST.MF", "Main-Class: Tool\n"}});
  // A small jar whose manifest inflates to megabytes.
  zip_library("test:bloated:1",
              {{"META-INF/MANIFEST.MF", "Main-Class: Tool\n" + std::string(5 << 20, ' '), testing::ZipMethod::Deflate}});
  // An empty `display` means that only the kind is checked. The first row is already done and
  // still fails, so the data map is looked for before the flags. The bloated manifest is 17 bytes
  // of text plus 5 << 20 spaces, 5242897 bytes in all and above the limit of 4194304, though it is
  // small when deflated.
  const struct {
    std::string jar;
    bool with_data;
    bool done;
    TarnwickError::Kind kind;
    std::string display;
  } cases[] = {
      {"test:tool:1", false, true, TarnwickError::Kind::NotFound, "Forge Installer Data not found"},
      {"test:tool:1", false, false, TarnwickError::Kind::NotFound, "Forge Installer Data not found"},
      {"no-coordinate", true, false, TarnwickError::Kind::Parse, ""},
      {"test:missing:1", true, false, TarnwickError::Kind::IO, ""},
      {"test:plain:1", true, false, TarnwickError::Kind::NotFound, "Main-Class of processor not found"},
      {"test:bloated:1", true, false, TarnwickError::Kind::Zip,
       "Entry 'META-INF/MANIFEST.MF' of archive " + library("test:bloated:1").string() + " is larger than 4194304 bytes"},
      {"test:tool:1", true, false, TarnwickError::Kind::IO, ""},  // no runtime installed
  };
  for (const auto& c : cases) {
    auto p = processor({});
    p.jar = c.jar;
    p.success = c.done;
    meta.processors = std::vector<Processor>{p};
    if (!c.with_data) meta.data.reset();
    auto ran = run_installer_processors(config, meta, nullptr);
    ASSERT_FALSE(ran) << c.jar;
    EXPECT_EQ(ran.error().kind(), c.kind) << c.jar << ": " << ran.error().debug();
    if (!c.display.empty()) {
      EXPECT_EQ(ran.error().display(), c.display);
    }
    // Gives the next row a data map again after a row that removed it; an empty one is enough, as
    // no row has arguments to map.
    meta.data.emplace();
  }

  // Without processors nothing is needed, not even the data map.
  meta.processors.reset();
  meta.data.reset();
  EXPECT_TRUE(run_installer_processors(config, meta, nullptr));
}

}  // namespace
}  // namespace tarnwick
