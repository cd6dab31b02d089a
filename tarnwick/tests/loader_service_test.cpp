/*
 * Runs the Fabric and Quilt loaders against a local HTTP server and checks both the merged version
 * document and the requests that led to it. A test registers replies, sets the id of the vanilla
 * document, and calls merge, which fetches the loader list, the game list and then the profile.
 * The fixture holds the server, configuration and vanilla document that these steps share, and a
 * fresh one is built for each test. One set of tests covers both services through a parameter; the
 * plain tests at the end cover the base address and the factory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "minecraft/config.hpp"
#include "minecraft/loader/fabric.hpp"
#include "minecraft/loader/loader_factory.hpp"
#include "minecraft/loader/quilt.hpp"
#include "support/download_fixture.hpp"
#include "support/samples.hpp"
#include "support/test_server.hpp"
#include "util/json_file.hpp"

namespace tarnwick {
namespace {

using testing::Reply;

// Set on the fixture's client and looked for in each request, so a loader that made its own client
// would be noticed.
constexpr std::string_view kUserAgent = "loader-service-test";

// Lists 1.20.2 before 1.20.1, so the wanted version is not the first entry. The failing tests use
// 1.20.3 and 1.20 because they are absent here.
constexpr std::string_view kGames =
    R"([{"version": "1.20.2", "stable": true}, {"version": "1.20.1", "stable": true}])";

// What differs between the two services, as the tests see it.
struct Service {
  std::string type;     // for `make_mod_loader`
  std::string prefix;   // path prefix below the server's root
  std::string loaders;  // a loader list listing "0.14.21" and "0.15.0"
  // The name that the unknown version error gives when the loader version is not listed.
  std::string loader_name;
  // The name in the same error when the game version is not listed.
  std::string game_name;
  // GoogleTest finds this by argument-dependent lookup and prints the type; without it a failure
  // would show the parameter as raw bytes.
  friend void PrintTo(const Service& service, std::ostream* out) { *out << service.type; }
};

// In both lists 0.14.21 comes second, so taking the first entry would ask for the wrong profile.
// Quilt's first entry has no stable key, while Fabric's entries both carry one, which is a real
// difference in what the two readers require.
std::vector<Service> services() {
  return {
      {"fabric", "/v2/",
       R"([{"separator": ".", "build": 22, "maven": "net.fabricmc:fabric-loader:0.15.0", "version": "0.15.0",)"
       R"( "stable": false}, {"separator": ".", "build": 21, "maven": "net.fabricmc:fabric-loader:0.14.21",)"
       R"( "version": "0.14.21", "stable": true}])",
       "Fabric Loader", "Fabric"},
      {"quilt", "/v3/",
       R"([{"separator": ".", "build": 1, "maven": "org.quiltmc:quilt-loader:0.15.0", "version": "0.15.0"},)"
       R"( {"separator": ".", "build": 0, "maven": "org.quiltmc:quilt-loader:0.14.21", "version": "0.14.21",)"
       R"( "stable": true}])",
       "Quilt Loader", "Quilt"},
  };
}

class LoaderServiceTest : public ::testing::TestWithParam<Service> {
 protected:
  // A fatal failure here keeps the test body from running, so tests can use the vanilla document
  // without checking it again.
  void SetUp() override {
    // The Fabric profile is served for Quilt as well, which is why the merge test expects the same
    // main class and libraries from both.
    profile_ =
        testing::read_file(testing::samples_dir() / "fabric" / "fabric-loader-0.14.21-1.20.1.json");
    auto vanilla =
        read_json_file<VersionMeta>(testing::samples_dir() / "version_meta" / "1.20.1.json");
    ASSERT_TRUE(vanilla) << vanilla.error().debug();
    vanilla_ = std::move(*vanilla);
    http::ClientOptions options;
    options.proxy = "";
    options.user_agent = std::string(kUserAgent);
    config_.http_client = http::Client::create(std::move(options));
    // Both bases point at the same server. The services are told apart by their path prefix, v2 or
    // v3, so a loader using the other's address would find no reply.
    config_.endpoints.fabric_meta_base = server_.url("/");
    config_.endpoints.quilt_meta_base = server_.url("/");
    config_.game_version = "1.20.1";
  }

  std::string path(std::string_view rest) const { return GetParam().prefix + std::string(rest); }

  // Both lists and the profile of 1.20.1 with 0.14.21.
  void serve_all() {
    // Calling this again puts back the normal replies, which Failures depends on after a case has
    // replaced one of them.
    server_.serve(path("versions/loader"), Reply::json(GetParam().loaders));
    server_.serve(path("versions/game"), Reply::json(std::string(kGames)));
    server_.serve(path("versions/loader/1.20.1/0.14.21/profile/json"), Reply::json(profile_));
  }

  // Builds the loader through the factory and merges without an emitter. ASSERT macros need a void
  // function, so a missing loader is recorded with EXPECT and then returned as an error.
  Result<VersionMeta> merge(std::string loader_version) const {
    auto loader = make_mod_loader(GetParam().type, std::move(loader_version));
    EXPECT_TRUE(loader);
    if (!loader) return fail_with(TarnwickError::fail("no loader"));
    return loader->merge(copy_without_loader(config_), vanilla_, nullptr);
  }

  // Paths are given in the order of the requests, so comparing the vectors checks order and number
  // together.
  std::vector<std::string> requested_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : server_.requests()) paths.push_back(request.path);
    return paths;
  }

  testing::TestServer server_;
  GameConfig config_;
  VersionMeta vanilla_;
  std::string profile_;
};

TEST_P(LoaderServiceTest, MergesTheProfileAfterThreeRequestsInOrder) {
  serve_all();
  Emitter emitter;
  auto loader = make_mod_loader(GetParam().type, "0.14.21");
  ASSERT_TRUE(loader);
  auto meta = loader->merge(copy_without_loader(config_), vanilla_, &emitter);
  ASSERT_TRUE(meta) << meta.error().debug();
  // The id, type and times stay those of the vanilla document; the profile's own id,
  // fabric-loader-0.14.21-1.20.1, is not taken over. The main class comes from the profile.
  EXPECT_EQ(meta->id, "1.20.1");
  EXPECT_EQ(meta->type, "release");
  EXPECT_EQ(meta->time, vanilla_.time);
  EXPECT_EQ(meta->release_time, vanilla_.release_time);
  EXPECT_EQ(meta->main_class, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  // The profile's 11 libraries are added behind the vanilla ones, and its last library is
  // therefore the last of the merged list.
  EXPECT_EQ(meta->libraries.size(), vanilla_.libraries.size() + 11);
  EXPECT_EQ(meta->libraries.back().name, "net.fabricmc:fabric-loader:0.14.21");

  EXPECT_EQ(requested_paths(),
            (std::vector<std::string>{path("versions/loader"), path("versions/game"),
                                      path("versions/loader/1.20.1/0.14.21/profile/json")}));
  for (const auto& request : server_.requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_TRUE(request.params.empty()) << request.path;
    const auto agent = request.headers.find("User-Agent");
    ASSERT_NE(agent, request.headers.end()) << request.path;
    EXPECT_EQ(agent->second, kUserAgent) << "the configuration's client makes every request";
  }
}

TEST_P(LoaderServiceTest, GameVersionIsTheDocumentsId) {
  serve_all();
  // The configured game version plays no part in the lookup, so the merge still succeeds while the
  // document's id is 1.20.1.
  config_.game_version = "something else";
  EXPECT_TRUE(merge("0.14.21"));
  // Now the two are swapped: the configuration names a listed version, but the document's id 1.20
  // is not listed, and that decides.
  vanilla_.id = "1.20";
  config_.game_version = "1.20.1";
  auto unknown = merge("0.14.21");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display(), "Unknown " + GetParam().game_name + " version");
}

// Each case starts from working replies, changes one thing, and checks both the error and how far
// the requests got.
TEST_P(LoaderServiceTest, Failures) {
  const Service& service = GetParam();
  const std::string unknown_loader = "UnknownVersion(\"" + service.loader_name + "\")";
  const std::string unknown_game = "UnknownVersion(\"" + service.game_name + "\")";
  // Both lists are fetched before either version is looked up, so even an unlisted loader version
  // costs two requests.
  const std::vector<std::string> lists = {path("versions/loader"), path("versions/game")};
  const std::string profile_path = path("versions/loader/1.20.1/0.14.21/profile/json");
  // With both versions unlisted the loader's error is expected, as it is looked up first. A loader
  // list that cannot be decoded ends the merge after one request, before the game list is asked
  // for. Version texts are compared exactly: a trailing space or a suffix makes them unknown.
  const struct {
    const char* what;
    std::string loader_version;
    std::string game_id;
    // Replaces replies after the normal ones are registered; empty where the inputs alone cause
    // the failure.
    std::function<void(testing::TestServer&)> change;
    std::string error;  // the error's debug form, or its start for `Http`
    std::vector<std::string> requests;
  } cases[] = {
      {"unlisted loader version", "0.14.22", "1.20.1", {}, unknown_loader, lists},
      {"loader version of another case", "0.14.21-Beta", "1.20.1", {}, unknown_loader, lists},
      {"loader version with a trailing space", "0.14.21 ", "1.20.1", {}, unknown_loader, lists},
      {"empty loader version", "", "1.20.1", {}, unknown_loader, lists},
      {"unlisted game version", "0.14.21", "1.20.3", {}, unknown_game, lists},
      {"both unlisted", "0.14.22", "1.20.3", {}, unknown_loader, lists},
      {"loader entry without maven",
       "0.14.21",
       "1.20.1",
       [&](testing::TestServer& s) {
         s.serve(path("versions/loader"),
                 Reply::json(
                     R"([{"separator": ".", "build": 21, "version": "0.14.21", "stable": true}])"));
       },
       "Http(",
       {lists[0]}},
      {"loader list that is not JSON",
       "0.14.21",
       "1.20.1",
       [&](testing::TestServer& s) {
         s.serve(path("versions/loader"), Reply::html(200, "<html></html>"));
       },
       "Http(",
       {lists[0]}},
      {"game list request refused", "0.14.21", "1.20.1",
       [&](testing::TestServer& s) { s.serve(path("versions/game"), Reply::error(503)); },
       R"(Download("503 Service Unavailable", url: ")" + server_.url(path("versions/game")) + "\")", lists},
      {"profile not found",
       "0.14.21",
       "1.20.1",
       [&](testing::TestServer& s) { s.serve(profile_path, Reply::json(R"({"code": 404})", 404)); },
       R"(Download("404 Not Found", url: ")" + server_.url(profile_path) + "\")",
       {lists[0], lists[1], profile_path}},
      {"profile that is no profile",
       "0.14.21",
       "1.20.1",
       [&](testing::TestServer& s) { s.serve(profile_path, Reply::json(R"({"id": "x"})")); },
       "Http(",
       {lists[0], lists[1], profile_path}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The server is shared by all cases, so the log has to be emptied for the request comparison
    // to cover this case alone.
    server_.clear_requests();
    serve_all();
    if (c.change) c.change(server_);
    vanilla_.id = c.game_id;
    auto meta = merge(c.loader_version);
    ASSERT_FALSE(meta);
    // Http errors are compared by kind and display text, because the table gives just the start of
    // their debug form.
    if (c.error == "Http(") {
      EXPECT_EQ(meta.error().kind(), TarnwickError::Kind::Http) << meta.error().debug();
      EXPECT_EQ(meta.error().display(), "error decoding response body");
    } else {
      EXPECT_EQ(meta.error().debug(), c.error);
    }
    EXPECT_EQ(requested_paths(), c.requests);
  }
  // Fabric's entries need `stable`; Quilt's do not.
  serve_all();
  // This entry has what both services need except stable. The outcome then depends on the service
  // alone: Quilt merges, Fabric fails to decode the list.
  server_.serve(
      path("versions/loader"),
      Reply::json(R"([{"separator": ".", "build": 21, "maven": "m", "version": "0.14.21"}])"));
  vanilla_.id = "1.20.1";
  auto without_stable = merge("0.14.21");
  EXPECT_EQ(without_stable.has_value(), service.type == "quilt")
      << (without_stable ? "" : without_stable.error().debug());
}

TEST_P(LoaderServiceTest, ListedTextsAreOneSegmentEachInTheProfileAddress) {
  // These texts hold characters that have a meaning in an address: slashes, dot segments, a
  // question mark, a hash, a percent sign and a space, plus a non-ASCII letter. None of them needs
  // escaping inside the JSON strings built below.
  const struct {
    std::string game;
    std::string loader;
  } cases[] = {
      {"1.21/../../v1?x=1#y", ".."},
      {"1.20 pre1%41", "0.16.9+build.1:\u00e9"},
  };
  // Answers whatever profile path arrives, so a wrongly built one shows up in the comparison
  // below. The closing slash keeps the loader list itself out of the prefix.
  server_.handle_prefix(path("versions/loader/"),
                        [&](const testing::Request&) { return Reply::json(profile_); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    server_.serve(path("versions/loader"),
                  Reply::json(R"([{"separator": ".", "build": 1, "maven": "m", "version": ")" +
                              c.loader + R"(", "stable": true}])"));
    server_.serve(path("versions/game"),
                  Reply::json(R"([{"version": ")" + c.game + R"(", "stable": true}])"));
    server_.clear_requests();
    vanilla_.id = c.game;
    auto meta = merge(c.loader);
    ASSERT_TRUE(meta) << meta.error().debug();
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The server's path is the decoded one, so it has to equal the original text. The %41 must
    // come back as %41 and not as A, which requires the percent sign itself to be encoded.
    EXPECT_EQ(requests[2].path,
              path("versions/loader/" + c.game + "/" + c.loader + "/profile/json"));
    // An unencoded question mark would have cut the path short and left x=1 here as a parameter.
    EXPECT_TRUE(requests[2].params.empty());
  }
}

// The type becomes the suffix of the test name, so failures read as fabric or quilt instead of an
// index.
INSTANTIATE_TEST_SUITE_P(FabricAndQuilt, LoaderServiceTest, ::testing::ValuesIn(services()),
                         [](const auto& param_info) { return param_info.param.type; });

// A base may have a path of its own and no closing slash; "/meta" must still lead to
// "/meta/v2/versions/loader".
TEST(LoaderServiceBase, ServiceAddressesFollowTheConfiguredBase) {
  testing::TestServer server;
  server.serve("/meta/v2/versions/loader", Reply::json("[]"));
  server.serve("/meta/v2/versions/game", Reply::json("[]"));
  GameConfig config;
  config.http_client = testing::loopback_client();
  config.endpoints.fabric_meta_base = server.url("/meta");  // no closing "/"
  // An empty document is enough, since the empty loader list ends the merge at the loader lookup.
  // Getting that error, and not a download error, shows that the lists were found at the expected
  // addresses.
  auto meta = Fabric("0.16.9").merge(config, VersionMeta{}, nullptr);
  ASSERT_FALSE(meta);
  EXPECT_EQ(meta.error().display(), "Unknown Fabric Loader version");
  EXPECT_EQ(server.count("/meta/v2/versions/game"), 1u);
}

TEST(LoaderFactory, TypeTextsNameTheLoaders) {
  auto fabric = make_mod_loader("fabric", " 0.16.9 ");
  // The cast gives null both for a missing loader and for one of another class, so a single
  // assertion covers both.
  ASSERT_NE(dynamic_cast<Fabric*>(fabric.get()), nullptr);
  // The version text is kept as given, spaces included.
  EXPECT_EQ(fabric->loader_version(), " 0.16.9 ");
  auto quilt = make_mod_loader("quilt", "0.26.4");
  ASSERT_NE(dynamic_cast<Quilt*>(quilt.get()), nullptr);
  EXPECT_EQ(quilt->loader_version(), "0.26.4");
  // Type texts are matched exactly, with no trimming or case folding; a text without a match gives
  // null.
  for (const char* type : {"", "vanilla", "Fabric", "QUILT", "fabric ", "fabric-loader"}) {
    EXPECT_EQ(make_mod_loader(type, "0.16.9"), nullptr) << type;
  }

  GameConfig config;
  config.game_version = "1.20.1";
  config.loader = make_mod_loader("fabric", "0.16.9");
  // With a loader set, the version name is the game version and the loader version joined by a
  // hyphen.
  EXPECT_EQ(resolve_version_name(config), "1.20.1-0.16.9");
}

}  // namespace
}  // namespace tarnwick
