/*
 * Publishes loader metadata as static replies on a shared test server: a list of loaders, a list
 * of games and one profile per published pair. Publishing extends the version lists, serves them
 * again, then builds jars in a scratch folder and serves them with a profile that carries their
 * hashes and sizes. The same jar bytes are returned as the files an install should produce, so a
 * test can compare both sides.
 */
#include "support/test_loader_service.hpp"

#include <algorithm>
#include <stdexcept>

#include "minecraft/maven.hpp"
#include "support/zip_builder.hpp"
#include "util/json/document.hpp"

namespace tarnwick::testing {
namespace {

namespace fs = std::filesystem;

// Gives the text as a quoted and escaped JSON string, so that versions can be put into the
// hand-written lists below.
std::string json_string(const std::string& text) {
  std::string out;
  json::write_document(out, text);
  return out;
}

}  // namespace

TestLoaderService::TestLoaderService(TestServer& server, std::string type)
    : server_(server), type_(std::move(type)) {
  // Later code tests only for "fabric" and treats anything else as Quilt, so other types must be
  // stopped here.
  if (type_ != "fabric" && type_ != "quilt")
    throw std::invalid_argument("no loader service of type " + type_);
  // Both lists answer with an empty array even before anything is published.
  serve_lists();
}

std::string TestLoaderService::base() const { return server_.url("/" + type_ + "/"); }

void TestLoaderService::add_to(Endpoints& endpoints) const {
  (type_ == "fabric" ? endpoints.fabric_meta_base : endpoints.quilt_meta_base) = base();
}

std::string TestLoaderService::main_class() const {
  return type_ == "fabric" ? "net.fabricmc.loader.impl.launch.knot.KnotClient"
                           : "org.quiltmc.loader.impl.launch.knot.KnotClient";
}

std::size_t TestLoaderService::request_count() const {
  // The closing slash keeps library requests out: "/fabric/" does not match "/fabric-maven/...".
  const std::string prefix = "/" + type_ + "/";
  const auto requests = server_.requests();
  return static_cast<std::size_t>(
      std::count_if(requests.begin(), requests.end(),
                    [&](const RequestRecord& r) { return r.path.starts_with(prefix); }));
}

// Rebuilds both lists from the recorded versions and must run after each change to them, because
// the server holds finished text. The two types differ in API version, loader coordinate and the
// "stable" field, which only Fabric loaders get.
void TestLoaderService::serve_lists() {
  const bool fabric = type_ == "fabric";
  const std::string root = "/" + type_ + (fabric ? "/v2/" : "/v3/");
  std::string loaders = "[";
  for (std::size_t i = 0; i < loader_versions_.size(); ++i) {
    const std::string& version = loader_versions_[i];
    if (i != 0) loaders += ",";
    // The build number is the position in publishing order, so the first loader gets 0 and keeps
    // it as others are added.
    loaders += R"({"separator":".","build":)" + std::to_string(i) + R"(,"maven":)" +
               json_string((fabric ? "net.fabricmc:fabric-loader:" : "org.quiltmc:quilt-loader:") +
                           version) +
               R"(,"version":)" + json_string(version) + (fabric ? R"(,"stable":true})" : "}");
  }
  std::string games = "[";
  for (std::size_t i = 0; i < game_versions_.size(); ++i) {
    if (i != 0) games += ",";
    games += R"({"version":)" + json_string(game_versions_[i]) + R"(,"stable":true})";
  }
  server_.serve(root + "versions/loader", Reply::json(loaders + "]"));
  server_.serve(root + "versions/game", Reply::json(games + "]"));
}

TestLoaderService::Published TestLoaderService::publish(const std::string& game_version,
                                                        const std::string& loader_version,
                                                        std::string profile_main_class) {
  // A version already known is not added again: publishing one loader for two games lists that
  // loader once and both games. The lists pair nothing, so they don't show which combinations have
  // a profile.
  if (std::find(loader_versions_.begin(), loader_versions_.end(), loader_version) ==
      loader_versions_.end()) {
    loader_versions_.push_back(loader_version);
  }
  if (std::find(game_versions_.begin(), game_versions_.end(), game_version) ==
      game_versions_.end()) {
    game_versions_.push_back(game_version);
  }
  serve_lists();

  const bool fabric = type_ == "fabric";
  const std::string maven = "/" + type_ + "-maven";
  Published published;
  CustomMeta& profile = published.profile;
  profile.id = type_ + "-loader-" + loader_version + "-" + game_version;
  profile.inherits_from = game_version;
  profile.release_time = "2024-01-01T00:00:00+0000";
  profile.time = profile.release_time;
  profile.type = "release";
  profile.main_class = profile_main_class.empty() ? main_class() : std::move(profile_main_class);
  // For Fabric these are "-Dfabric.test=1" and "--fabricTest", which lets a test see that the
  // profile's arguments reached the command line.
  profile.arguments.jvm = std::vector<Element>{std::string("-D") + type_ + ".test=1"};
  profile.arguments.game = std::vector<Element>{std::string("--") + type_ + "Test"};
  const std::string coordinates[] = {
      (fabric ? "net.fabricmc:fabric-loader:" : "org.quiltmc:quilt-loader:") + loader_version,
      fabric ? "net.fabricmc:sponge-mixin:0.15.4" : "org.quiltmc:quilt-json5:1.0.4",
      "org.lwjgl:lwjgl:3.4.0",
  };
  for (const std::string& coordinate : coordinates) {
    auto path = maven_path_of(coordinate);
    if (!path) throw std::invalid_argument("not a maven coordinate: " + coordinate);
    // Each turn writes over the same scratch jar, so its content has to be read before the next
    // library is built.
    const fs::path jar = scratch_.path() / "library.jar";
    // The coordinate in the text makes the jars differ, and with them their hashes, so a mixed-up
    // library shows.
    write_zip(jar, {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"},
                    {"library.txt", type_ + " library " + coordinate}});
    const std::string content = read_file(jar);
    server_.serve(maven + "/" + *path, Reply::ok(content));
    // The URL is the root of the Maven repository, not the jar's address: the client has to add
    // the path derived from the name.
    profile.libraries.push_back(LoaderLibrary{.name = coordinate,
                                              .url = server_.url(maven),
                                              .sha1 = sha1_hex(content),
                                              .size = static_cast<std::int64_t>(content.size())});
    // Keys are relative to the data folder and hold the very bytes that were served.
    published.files["libraries/" + *path] = content;
  }
  std::string body;
  json::write_document(body, profile);
  // Served last, from the finished profile, below the same root as the lists.
  server_.serve("/" + type_ + (fabric ? "/v2/" : "/v3/") + "versions/loader/" + game_version + "/" +
                    loader_version + "/profile/json",
                Reply::json(std::move(body)));
  return published;
}

}  // namespace tarnwick::testing
