#pragma once

// Loopback services for a whole launch: the game's mirror (a version whose client is the probe
// game, and a Java runtime whose launcher records its arguments), the launcher server's profile
// listing and files, and the launch request the page would send.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lib/json.hpp"
#include "support/gzip.hpp"
#include "support/installer_jar.hpp"
#include "support/java_fixture.hpp"
#include "support/samples.hpp"
#include "support/test_mirror.hpp"
#include "support/test_server.hpp"
#include "util/sha1_hasher.hpp"

namespace vv::testing {

using tarnwick::testing::Reply;
using tarnwick::testing::TestServer;

// The launcher server below "/www": the listing of one profile and its files. The files outlive
// it with the server's handler, which may still answer a late request after the test.
class LauncherServer {
 public:
  LauncherServer(TestServer& server, std::string profile) : server_(server), profile_(std::move(profile)) {
    server_.handle_prefix(files_prefix(), [files = files_, prefix = files_prefix()](const tarnwick::testing::Request& request) {
      std::lock_guard lock(files->mutex);
      auto found = files->by_path.find(request.path.substr(prefix.size()));
      return found == files->by_path.end() ? Reply::error(404) : Reply::ok(found->second);
    });
    serve_listing();
  }

  std::string base() const { return server_.url("/www"); }
  std::string listing_path() const { return "/www/BrinmoorLauncherV2/files/"; }

  // A file of the profile, listed and served.
  void put(const std::string& path, std::string content) {
    {
      std::lock_guard lock(files_->mutex);
      files_->by_path[path] = std::move(content);
    }
    serve_listing();
  }
  // Several files of the profile at once, listed and served.
  void put(std::map<std::string, std::string> files) {
    {
      std::lock_guard lock(files_->mutex);
      files_->by_path.merge(files);
      for (auto& [path, content] : files) files_->by_path[path] = std::move(content);
    }
    serve_listing();
  }
  // The listing answers only after `delay` (a launch that stays in its synchronisation).
  void delay_listing(std::chrono::milliseconds delay) {
    delay_ = delay;
    serve_listing();
  }

 private:
  std::string files_prefix() const { return "/www/BrinmoorLauncherV2/files/game/" + profile_ + "/"; }

  void serve_listing() {
    Json listing = Json::array();
    {
      std::lock_guard lock(files_->mutex);
      for (const auto& [path, content] : files_->by_path) {
        listing.push_back({{"path", path},
                           {"name", std::filesystem::path(path).filename().string()},
                           {"hash", tarnwick::sha1_hex(content)}});
      }
    }
    // As a launcher server sends it: gzip when the request offers it, compressed once as a
    // static file is (the test server would compress it again at each request otherwise, with
    // Brotli at its slowest). Its media type is one the test server does not compress itself.
    const std::string type = "application/json; charset=utf-8";
    const std::string text = listing.dump();
    server_.handle(listing_path(), [plain = Reply::ok(text, type).delayed(delay_),
                                    compressed = Reply::ok(tarnwick::testing::gzip(text), type)
                                                     .with_header("Content-Encoding", "gzip")
                                                     .delayed(delay_)](const tarnwick::testing::Request& request) {
      return tarnwick::testing::offers_gzip(request) ? compressed : plain;
    });
  }

  struct Files {
    std::mutex mutex;
    std::map<std::string, std::string> by_path;
  };

  TestServer& server_;
  std::string profile_;
  std::shared_ptr<Files> files_ = std::make_shared<Files>();
  std::chrono::milliseconds delay_{0};
};

// The game's services on the loopback server: version `kVersion` (its client is the probe game)
// and its runtime, whose bin/java stores its arguments and working folder in `record_dir`; the
// Forge maven for `put_forge`.
class GameMirror {
 public:
  static constexpr const char* kVersion = "1.20.1";
  static constexpr const char* kForgeVersion = "47.2.0";

  GameMirror(TestServer& server, std::filesystem::path record_dir)
      : mirror_(server, tarnwick::Platform::linux()), record_dir_(std::move(record_dir)) {
    auto runtime = mirror_.standard_runtime("java-runtime-gamma");
    const std::string script = "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + (record_dir_ / "arguments").string() +
                               "'\npwd -P > '" + (record_dir_ / "working_dir").string() + "'\nexec '" +
                               tarnwick::testing::system_java().string() + "' \"$@\"\n";
    const tarnwick::File file = mirror_.serve_file("/runtime-files/recording/bin/java", script);
    runtime.manifest.files["bin/java"].downloads->raw =
        tarnwick::FileMap{file.sha1, static_cast<std::uint64_t>(file.size), file.url};
    mirror_.put_runtime("java-runtime-gamma", runtime);
    put_game({});
  }

  // The version again, with these JVM options before the class path (e.g. "-Dprobe.mode=sleep",
  // "-Dprobe.exit=1": see the probe game).
  void put_game(const std::vector<std::string>& jvm_options) {
    auto version = mirror_.modern_version(kVersion);
    version.meta.main_class = "ProbeGame";
    mirror_.set_client_jar(version, tarnwick::testing::read_file(tarnwick::testing::probe_game_jar()));
    auto& jvm = version.meta.arguments->jvm;
    for (auto it = jvm_options.rbegin(); it != jvm_options.rend(); ++it) jvm.insert(jvm.begin(), tarnwick::Element{*it});
    mirror_.put_version(version);
  }

  // Forge `kForgeVersion` for the version, whose one installer processor is the jar `processor`
  // (Main-Class in its manifest) run with `args`. A launch request takes it with the loader
  // {"type": "forge", "version": kForgeVersion}.
  void put_forge(const std::filesystem::path& processor, const std::vector<std::string>& args) {
    const tarnwick::File jar = mirror_.serve_maven_library("net.x:tool:1", tarnwick::testing::read_file(processor));
    const Json tool = {{"name", "net.x:tool:1"},
                       {"downloads",
                        {{"artifact",
                          {{"path", "net/x/tool/1/tool-1.jar"}, {"url", jar.url}, {"sha1", jar.sha1},
                           {"size", jar.size}}}}}};
    const Json profile = {{"data", Json::object()},
                          {"processors", {{{"jar", "net.x:tool:1"}, {"classpath", Json::array()}, {"args", args}}}},
                          {"libraries", {tool}}};
    const Json version = {{"id", "forge"}, {"inheritsFrom", kVersion},   {"releaseTime", "r"},
                          {"time", "t"}, {"mainClass", "ProbeGame"}, {"arguments", Json::object()},
                          {"libraries", Json::array()}};
    mirror_.server().serve(
        tarnwick::testing::forge_installer_path(std::string(kVersion) + "-" + kForgeVersion),
        tarnwick::testing::Reply::ok(tarnwick::testing::installer_jar(profile.dump(), version.dump())));
  }

  tarnwick::Endpoints endpoints() const {
    tarnwick::Endpoints endpoints = mirror_.endpoints();
    endpoints.forge_maven_base = mirror_.server().url("/maven/");
    return endpoints;
  }
  // What the game was started with.
  std::vector<std::string> arguments() const { return tarnwick::testing::recorded_arguments(record_dir_); }
  std::filesystem::path working_dir() const { return tarnwick::testing::recorded_working_dir(record_dir_); }

 private:
  tarnwick::testing::TestMirror mirror_;
  std::filesystem::path record_dir_;
};

// The page's launch request for the mirror's version and the profile "survie".
inline Json launch_request(const std::filesystem::path& game_dir) {
  return Json::parse(R"({"title": "Survie", "profile": "survie", "version": "1.0", "username": "Steve",
    "ip": "10.0.0.5", "port": 25565, "directConnect": false,
    "minecraft": {"version": ")" + std::string(GameMirror::kVersion) + R"(", "loader": {"type": "", "version": ""},
                  "exclude": []},
    "gameDir": )" + Json(game_dir.string()).dump() + R"(, "memory": 4, "fullscreen": false, "after": "keep",
    "optionalMods": []})");
}

}  // namespace vv::testing
