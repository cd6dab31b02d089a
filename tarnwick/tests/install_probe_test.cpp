/*
 * Runs the built install_probe program as a child process and checks what a caller of it sees: its
 * exit status, the lines on its standard output and the files it leaves. Each test fills a test
 * server on the loopback address, hands the server's addresses to the program as options and goes
 * through run_probe. The statuses seen here are 0 for a finished install, 1 for an install that
 * failed with a message, and 2 for arguments that are refused. The runs of one test share a data
 * folder, so their order matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "minecraft/metadata/version_meta.hpp"
#include "support/installer_jar.hpp"
#include "support/samples.hpp"
#include "support/test_loader_service.hpp"
#include "support/test_mirror.hpp"
#include "support/test_server.hpp"
#include "util/json_file.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

struct ProbeRun {
  int status = -1;
  std::vector<std::string> lines;
};

// Runs install_probe with `arguments`, straight to the loopback server whatever the proxy.
ProbeRun run_probe(const std::vector<std::string>& arguments) {
  // Single quotes keep the shell from splitting or expanding an argument. Nothing inside is
  // escaped, so neither the tools folder nor an argument may hold a single quote itself.
  std::string command = "env -u http_proxy -u HTTP_PROXY -u all_proxy -u ALL_PROXY '" +
                        (fs::path(TARNWICK_TOOLS_DIR) / "install_probe").string() + "'";
  for (const auto& argument : arguments) command += " '" + argument + "'";
  command += " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  // Reading goes on until fread returns 0 at the end of the output. The child is waited for only
  // after that, since a child with more to say than the pipe holds would block.
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ProbeRun run;
  // pclose gives a wait status, not an exit code; WEXITSTATUS takes the code out of it, and the
  // shell passes on that of its last command.
  run.status = WEXITSTATUS(pclose(pipe));
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  return run;
}

TEST(InstallProbeTest, InstallsAndReportsProgressThenTheOutcome) {
  testing::TestServer server;
  testing::TempDir dir;
  testing::TestMirror mirror(server, Platform::linux());
  const auto version = mirror.legacy_version("1.8.9");
  mirror.put_version(version);
  mirror.put_runtime("jre-legacy", mirror.standard_runtime("jre-legacy"));
  const Endpoints endpoints = mirror.endpoints();
  // The options are written in both forms, "--name value" and "--name=value", so that one run
  // covers the parsing of each.
  const std::vector<std::string> common{"--data-dir", dir.path().string(), "--manifest-url",
                                        endpoints.version_manifest_url, "--runtime-index-url=" + endpoints.java_runtime_list_url,
                                        "--assets-base", endpoints.asset_objects_base};
  // The list is taken by value and the common options go in front, so `common` itself stays the
  // same for the next run.
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), common.begin(), common.end());
    return more;
  };

  const ProbeRun first = run_probe(with({"--version", "1.8.9", "--platform", "linux"}));
  ASSERT_EQ(first.status, 0);
  // Client, 2 assets, 2 libraries, 3 runtime files, then the outcome.
  ASSERT_EQ(first.lines.size(), 9u);
  EXPECT_EQ(first.lines.back(), "ok");
  EXPECT_THAT(first.lines.front(), ::testing::MatchesRegex("1/8 (Asset|Library|Java) /.+"));
  // Index 7 is the eighth line, the last one before the outcome. Which job finishes when is left
  // open; the counter is what must end at 8 of 8.
  EXPECT_THAT(first.lines[7], ::testing::StartsWith("8/8 "));
  EXPECT_THAT(testing::differing_files(dir.path(), version.installed_files()), IsEmpty());

  // With every file in place there is no job to report, so the outcome is the whole output.
  EXPECT_EQ(run_probe(with({"--version", "1.8.9"})).lines, std::vector<std::string>{"ok"});
  const ProbeRun unknown = run_probe(with({"--version", "1.0"}));
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.lines, std::vector<std::string>{"Unknown Vanilla version"});
  fs::remove_all(dir.path() / "versions");
  // The runtime was put on the mirror for Linux, so the runtime list has nothing for Windows. The
  // run fails before its first download, which is why the message stands alone even though the
  // versions folder has to be filled again.
  const ProbeRun windows = run_probe(with({"--version", "1.8.9", "--platform=windows"}));
  EXPECT_EQ(windows.status, 1);
  EXPECT_EQ(windows.lines, std::vector<std::string>{"Java map by operating system not found"});

  // Status 2 keeps a wrong command line apart from a failed install, which gives 1: here a missing
  // option, an unknown platform name and an unknown option.
  EXPECT_EQ(run_probe({"--version", "1.8.9"}).status, 2);  // no data folder
  EXPECT_EQ(run_probe(with({"--version", "1.8.9", "--platform", "beos"})).status, 2);
  EXPECT_EQ(run_probe(with({"--version", "1.8.9", "--colour"})).status, 2);
}

TEST(InstallProbeTest, InstallsWithAFabricOrQuiltLoader) {
  testing::TestServer server;
  testing::TempDir dir;
  testing::TestMirror mirror(server, Platform::linux());
  mirror.put_version(mirror.modern_version("1.20.1"));
  mirror.put_runtime("java-runtime-gamma", mirror.standard_runtime("java-runtime-gamma"));
  const Endpoints endpoints = mirror.endpoints();
  for (const std::string type : {"fabric", "quilt"}) {
    SCOPED_TRACE(type);
    // A new service for each loader starts its request count afresh, so the 3 requests checked
    // below belong to this pass alone.
    testing::TestLoaderService service(server, type);
    service.publish("1.20.1", "0.16.9");
    const std::vector<std::string> arguments{
        "--data-dir=" + dir.path().string(),
        "--manifest-url=" + endpoints.version_manifest_url,
        "--runtime-index-url=" + endpoints.java_runtime_list_url,
        "--assets-base=" + endpoints.asset_objects_base,
        "--version=1.20.1",
        "--loader=" + type + ":0.16.9",
        "--" + type + "-base=" + service.base(),
    };
    const ProbeRun run = run_probe(arguments);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.lines.back(), "ok");
    // The folder is named after the game version and the loader version, without the loader's
    // name. Both passes therefore write the same path, and the versions folder is removed at the
    // end of each so that the second cannot read the first one's document.
    auto stored =
        read_json_file<VersionMeta>(dir.path() / "versions/1.20.1-0.16.9/1.20.1-0.16.9.json");
    ASSERT_TRUE(stored) << stored.error().debug();
    EXPECT_EQ(stored->main_class, service.main_class());
    EXPECT_EQ(service.request_count(), 3u);
    fs::remove_all(dir.path() / "versions");
  }
  const std::vector<std::string> common{"--data-dir", dir.path().string(), "--version", "1.20.1"};
  // Refused are a loader without a version, a name that is not a loader's, and a loader's name in
  // the wrong case.
  for (const char* loader : {"fabric", "vanilla:0.16.9", "Fabric:0.16.9"}) {
    auto arguments = common;
    arguments.insert(arguments.end(), {"--loader", loader});
    EXPECT_EQ(run_probe(arguments).status, 2) << loader;
  }
}

TEST(InstallProbeTest, InstallsWithAForgeOrNeoForgeLoader) {
  testing::TestServer server;
  testing::TempDir dir;
  testing::TestMirror mirror(server, Platform::linux());
  mirror.put_version(mirror.modern_version("1.20.1"));
  mirror.put_runtime("java-runtime-gamma", mirror.standard_runtime("java-runtime-gamma"));
  const Endpoints endpoints = mirror.endpoints();
  // One small archive serves both loaders: an install profile without libraries, and a version
  // document whose main class is looked for afterwards.
  const std::string installer = testing::installer_jar(
      R"({"libraries": []})",
      R"({"id": "l", "inheritsFrom": "1.20.1", "releaseTime": "r", "time": "t",
          "mainClass": "net.x.Loader", "arguments": {}, "libraries": []})");
  server.serve(testing::forge_installer_path("1.20.1-47.2.0"), testing::Reply::ok(installer));
  server.serve(testing::neoforge_installer_path("47.2.0"), testing::Reply::ok(installer));
  for (const std::string type : {"forge", "neoforge"}) {
    SCOPED_TRACE(type);
    const std::vector<std::string> arguments{
        "--data-dir=" + dir.path().string(),
        "--manifest-url=" + endpoints.version_manifest_url,
        "--runtime-index-url=" + endpoints.java_runtime_list_url,
        "--assets-base=" + endpoints.asset_objects_base,
        "--version=1.20.1",
        "--loader=" + type + ":47.2.0",
        "--forge-maven=" + server.url("/maven/"),
        "--neoforge-maven", server.url("/releases/"),
    };
    const ProbeRun run = run_probe(arguments);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.lines.back(), "ok");
    auto stored =
        read_json_file<VersionMeta>(dir.path() / "versions/1.20.1-47.2.0/1.20.1-47.2.0.json");
    ASSERT_TRUE(stored) << stored.error().debug();
    EXPECT_EQ(stored->main_class, "net.x.Loader");
    // The installer is kept in a hidden folder named after the loader, such as
    // .forge/installers/forge-1.20.1-47.2.0.jar, outside the versions folder that the next line
    // removes.
    EXPECT_TRUE(fs::is_regular_file(dir.path() / ("." + type) / "installers" / (type + "-1.20.1-47.2.0.jar")));
    fs::remove_all(dir.path() / "versions");
  }
  EXPECT_EQ(server.count(testing::forge_installer_path("1.20.1-47.2.0")), 1u);
  EXPECT_EQ(server.count(testing::neoforge_installer_path("47.2.0")), 1u);
  // An option given with an empty value counts as a wrong command line too.
  EXPECT_EQ(run_probe({"--data-dir", dir.path().string(), "--version", "1.20.1", "--forge-maven="}).status, 2);
}

}  // namespace
}  // namespace tarnwick
