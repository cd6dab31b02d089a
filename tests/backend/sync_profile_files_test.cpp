/*
 * Checks how a profile folder is brought in line with a launcher server's file listing, over real
 * HTTP to a loopback server and on real temporary folders. Most cases are rows of a table that
 * give the disk before, the listing and the served bytes. One loop runs them and compares the
 * disk, the requested paths, the log records and the error afterwards. The tests below it cover
 * what a row has no field for, such as links, cookies, stalls, stop requests and progress events.
 * The log is shared by all of them, so a test that reads it clears it first.
 */
#include "helpers/sync_profile_files.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>
#include <type_traits>

#include "helpers/optional_mods.hpp"
#include "lib/startup/shared_http_client.hpp"
#include "support/download_fixture.hpp"
#include "support/gzip.hpp"
#include "support/profile_files.hpp"
#include "support/recording_log.hpp"
#include "support/samples.hpp"
#include "support/test_server.hpp"
#include "util/sha1_hasher.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using tarnwick::testing::Reply;
using tarnwick::testing::TempDir;
using tarnwick::testing::TestServer;
using testing::Files;
using testing::read_files;
using testing::write_files;

// The listing is asked for here with the profile id in the query, while the files are requested
// one by one below kFilesPrefix, which already contains that id.
constexpr std::string_view kListingPath = "/www/BrinmoorLauncherV2/files/";
constexpr std::string_view kFilesPrefix = "/www/BrinmoorLauncherV2/files/game/survie/";

// One entry of the listing. The name is given apart from the path because the two have separate
// uses: the path says where the file goes, while the name is matched with the optional mods and
// gives the twin in mods. Some rows let them differ on purpose, such as mods/e.jar with the name
// d.jar.
struct Listed {
  std::string path;
  std::string name;
  std::string hash;
};

// The digest a listing would carry for this content. The rows compare digests as exact text, so
// the case of the letters matters.
std::string sha(std::string_view content) { return tarnwick::sha1_hex(content); }

std::string upper(std::string text) {
  // toupper is undefined for negative values other than EOF, and char may be signed, hence the
  // step through unsigned char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string listing_body(const std::vector<Listed>& entries) {
  // Starting from an explicit array keeps a list without entries an array, so an empty listing
  // goes out as [].
  Json body = Json::array();
  for (const auto& e : entries)
    body.push_back({{"path", e.path}, {"name", e.name}, {"hash", e.hash}});
  return body.dump();
}

// The loopback launcher server of one scenario: the listing of the profile "survie" and its files.
// Its files are set before the synchronisation starts; the server, declared last, stops before
// they go.
struct LauncherServer {
  std::map<std::string, std::string> files;  // path below the profile's file prefix -> content
  // Paths below the file prefix that are answered with status 500, whether or not they also have
  // content in files.
  std::set<std::string> failing;
  std::set<std::string> damaged_once;  // served with other bytes at their first request
  std::mutex damaged_mutex;            // requests are answered on several threads
  TestServer server;

  LauncherServer() {
    // The handler keeps this, so the struct must stay where it was built. Its mutex member sees to
    // that, as it makes the struct neither copyable nor movable.
    server.handle_prefix(
        std::string(kFilesPrefix), [this](const tarnwick::testing::Request& request) {
          // What is left after the prefix has the form of the keys of files. The path is compared
          // in its decoded form: a file requested with an encoded space is looked up as mods/My
          // Mod.jar.
          const std::string path = request.path.substr(kFilesPrefix.size());
          // Tested before the lookup, so that a row can make a path fail without giving it any
          // content. A path known to neither collection gets 404.
          if (failing.contains(path)) return Reply::error(500);
          auto found = files.find(path);
          if (found == files.end()) return Reply::error(404);
          const std::lock_guard lock(damaged_mutex);
          // erase returns 1 for the first request of a damaged path and 0 from then on. With the
          // content A, the first reply is A! and the second is A, so one repeated download is
          // enough to get the right bytes.
          return Reply::ok(damaged_once.erase(path) ? found->second + "!" : found->second);
        });
  }
  // The synchronisation adds the rest of the address itself, so this stops at /www, the part
  // before the launcher's own folder in kListingPath.
  std::string base() const { return server.url("/www"); }
  // The paths that were asked for, also those answered with an error. Being a set, it shows
  // neither the order nor the repeats, so a test that counts attempts asks the server with
  // requests_to instead.
  std::set<std::string> fetched() const {
    std::set<std::string> paths;
    for (const auto& r : server.requests()) {
      if (r.path.starts_with(kFilesPrefix)) paths.insert(r.path.substr(kFilesPrefix.size()));
    }
    return paths;
  }
};

// One row of the table. The rows use designated initialisers, which must follow the order of
// declaration, so a new field has to be put where the rows can name it in turn. A field left out
// takes the default given here.
struct Scenario {
  std::string name;
  std::optional<Files> before;  // nothing: no profile folder yet
  std::vector<Listed> listing;
  // When this is set, the listing field plays no part in the run. It serves for error statuses,
  // bodies that are no listing, and replies with a special size, speed or coding.
  std::optional<Reply> listing_reply = {};  // instead of the listing
  Files served = {};
  std::set<std::string> failing = {};
  std::set<std::string> damaged_once = {};
  std::vector<std::string> exclude = {};
  std::vector<OptionalMod> mods = {};
  // Compared as the beginning of the display text, since some messages go on with a path in the
  // temporary folder. Its first words also decide which error kind is expected.
  std::string error = {};           // the display text; empty: success
  // No value and an empty set of files differ: Files{} demands a profile folder that exists and
  // holds no file, while no value falls back to the state before.
  std::optional<Files> after = {};  // nothing: as before
  // Checked in every row, so leaving it out states that no file at all may be requested.
  std::set<std::string> fetched = {};
  // Folders are not part of a Files value, so those that must remain, for example after their last
  // file was removed, are named here.
  std::vector<std::string> folders_after = {};
  ListingLimits limits = {};
  // Compared whole and in order, so a row without this field demands that nothing was logged.
  std::vector<std::string> warnings = {};  // the synchronisation's log records
};

// The download settings are the quick ones of the test support, and a later test reads the number
// of attempts from the same place.
SyncOptions quick_options(const ListingLimits& limits = {}) {
  return {.download = tarnwick::testing::quick_download_options(), .listing = limits};
}

// A synchronisation names the client it goes through: there is no context without one.
static_assert(!std::is_default_constructible_v<SyncContext>);

// Runs one synchronisation of the profile survie with what a test wants to vary and returns its
// result unchanged. The copies it reports are what apply_optional_mods needs afterwards. A test
// that must set a download option, such as the stop token, calls sync_profile_files directly.
AppResult<ListedCopies> sync_with(const LauncherServer& launcher, tarnwick::http::Client& client,
                                  const fs::path& profile, const std::vector<std::string>& exclude = {},
                                  const std::vector<OptionalMod>& mods = {},
                                  tarnwick::Emitter emitter = {}, const ListingLimits& limits = {}) {
  return sync_profile_files(
      {.profile_dir = profile, .profile_id = "survie", .exclude = exclude, .optional_mods = mods},
      {.client = client,
       .emitter = std::move(emitter),
       .launcher_base = launcher.base(),
       .options = quick_options(limits)});
}

// The server outlives the client, so that it stops at once.
class SyncProfileFiles : public ::testing::Test {
 protected:
  // Members are destroyed in the reverse order of their declaration, so this one has to stay above
  // the client.
  LauncherServer launcher;
  // A plain client for the loopback server. Tests about cookies or stall limits put one with the
  // shared client's options in its place.
  std::shared_ptr<tarnwick::http::Client> client = tarnwick::testing::loopback_client();
};

TEST(SyncProfileFilesScenarios, Table) {
  // A mod's twin is mods/ plus the entry's name plus .ignored, whatever folder the path names. So
  // mods/sub/u.jar is satisfied by mods/u.jar.ignored, while cfg/t.jar gets no help from
  // mods/t.jar.ignored and is fetched. Exclude prefixes are compared as text, not by folder:
  // options keeps options.txt, and saves/ keeps saves/w/level.dat but not savesX. For optional
  // mods the first match decides: dup.jar is named as off and then as on, and stays off.
  std::vector<Scenario> scenarios = {
      {.name = "new profile: created, every listed file fetched but a switched-off mod",
       .before = std::nullopt,
       .listing = {{"a.txt", "a.txt", sha("A")},
                   {"mods/m.jar", "m.jar", sha("M")},
                   {"config/deep/c.cfg", "c.cfg", sha("C")},
                   {"mods/off.jar", "off.jar", sha("OFF")}},
       .served = {{"a.txt", "A"},
                  {"mods/m.jar", "M"},
                  {"config/deep/c.cfg", "C"},
                  {"mods/off.jar", "OFF"}},
       .mods = {{"off.jar", false}},
       .after = Files{{"a.txt", "A"}, {"mods/m.jar", "M"}, {"config/deep/c.cfg", "C"}},
       .fetched = {"a.txt", "mods/m.jar", "config/deep/c.cfg"}},
      {.name =
           "matching digest kept, changed file replaced, unlisted files removed but the kept ones",
       .before = Files{{"a.txt", "A"},
                       {"b.txt", "old"},
                       {"junk.txt", "J"},
                       {"A.TXT", "A"},
                       {"options.txt", "O"},
                       {"saves/w/level.dat", "L"},
                       {"savesX", "S"},
                       {"mods/old.jar", "X"},
                       {"mods/x.jar.ignored", "XI"},
                       {"mods/sub/y.jar.ignored", "YI"},
                       {"Mods/z.jar.ignored", "Z"},
                       {"x.jar.ignored", "R"},
                       {"empty/only.txt", "E"}},
       .listing = {{"a.txt", "a.txt", sha("A")}, {"b.txt", "b.txt", sha("new")}},
       .served = {{"b.txt", "new"}},
       .exclude = {"options", "saves/"},
       .after = Files{{"a.txt", "A"},
                      {"b.txt", "new"},
                      {"options.txt", "O"},
                      {"saves/w/level.dat", "L"},
                      {"mods/x.jar.ignored", "XI"},
                      {"mods/sub/y.jar.ignored", "YI"}},
       .fetched = {"b.txt"},
       .folders_after = {"empty", "Mods"}},
      {.name = "a twin with the listed digest stands for the mod, also for a sub-folder path "
               "and a path written with \\ and . components",
       .before = Files{{"mods/t.jar.ignored", "T"},
                       {"mods/u.jar.ignored", "U"},
                       {"mods/w.jar.ignored", "W"}},
       .listing = {{"mods/t.jar", "t.jar", sha("T")},
                   {"mods/sub/u.jar", "u.jar", sha("U")},
                   {".\\mods//w.jar", "w.jar", sha("W")}},
       .served = {{"mods/t.jar", "T"}, {"mods/sub/u.jar", "U"}, {"mods/w.jar", "W"}},
       .fetched = {}},
      {.name = "a twin only under mods and only for a plain name",
       .before = Files{{"cfg/t.jar", "old"}, {"mods/t.jar.ignored", "T"}, {"mods/..ignored", "D"}},
       .listing = {{"cfg/t.jar", "t.jar", sha("T")}, {"mods/v.jar", "..", sha("D")}},
       .served = {{"cfg/t.jar", "T"}, {"mods/v.jar", "D"}},
       .after = Files{{"cfg/t.jar", "T"},
                      {"mods/t.jar.ignored", "T"},
                      {"mods/..ignored", "D"},
                      {"mods/v.jar", "D"}},
       .fetched = {"cfg/t.jar", "mods/v.jar"}},
      {.name = "optional mods: the first one named decides, whatever the folder",
       .before = Files{},
       .listing = {{"mods/off.jar", "off.jar", sha("1")},
                   {"mods/on.jar", "on.jar", sha("2")},
                   {"mods/free.jar", "free.jar", sha("3")},
                   {"resourcepacks/off.jar", "off.jar", sha("4")},
                   {"mods/dup.jar", "dup.jar", sha("5")}},
       .served = {{"mods/off.jar", "1"},
                  {"mods/on.jar", "2"},
                  {"mods/free.jar", "3"},
                  {"resourcepacks/off.jar", "4"},
                  {"mods/dup.jar", "5"}},
       .mods = {{"off.jar", false}, {"on.jar", true}, {"dup.jar", false}, {"dup.jar", true}},
       .after = Files{{"mods/on.jar", "2"}, {"mods/free.jar", "3"}},
       .fetched = {"mods/on.jar", "mods/free.jar"}},
      {.name = "digests compared as exact text; an empty hash matches any present file",
       .before = Files{{"up.txt", "U"}, {"any.txt", "whatever"}},
       .listing = {{"up.txt", "up.txt", upper(sha("U"))}, {"any.txt", "any.txt", ""}},
       .served = {{"up.txt", "U"}, {"any.txt", "other"}},
       .fetched = {"up.txt"}},
      {.name = "entries that would leave the profile fetch and write nothing",
       .before = Files{},
       .listing = {{"../evil.txt", "evil.txt", sha("E")},
                   {"/abs.txt", "abs.txt", sha("E")},
                   {"mods/../../x.txt", "x.txt", sha("E")},
                   {"a\\..\\..\\y.txt", "y.txt", sha("E")},
                   {"\\abs2.txt", "abs2.txt", sha("E")},
                   {std::string("ok\0.txt", 7), "ok.txt", sha("E")},
                   {"n.txt", std::string("n\0", 2), sha("E")}},
       .served = {{"../evil.txt", "E"},
                  {"abs.txt", "E"},
                  {"x.txt", "E"},
                  {"y.txt", "E"},
                  {"abs2.txt", "E"},
                  {"ok.txt", "E"},
                  {"n.txt", "E"}},
       .after = Files{},
       .fetched = {},
       .warnings = {"Every entry of the file listing of profile survie was passed over: no file "
                    "is removed."}},
      {.name = "a target and its twin both present: either one with the listed digest will do",
       .before = Files{{"mods/a.jar", "A"},
                       {"mods/a.jar.ignored", "old"},
                       {"mods/b.jar", "old"},
                       {"mods/b.jar.ignored", "B"},
                       {"mods/c.jar", "old"},
                       {"mods/c.jar.ignored", "old too"}},
       .listing = {{"mods/a.jar", "a.jar", sha("A")},
                   {"mods/b.jar", "b.jar", sha("B")},
                   {"mods/c.jar", "c.jar", sha("C")}},
       .served = {{"mods/a.jar", "A"}, {"mods/b.jar", "B"}, {"mods/c.jar", "C"}},
       .after = Files{{"mods/a.jar", "A"},
                      {"mods/a.jar.ignored", "old"},
                      {"mods/b.jar", "old"},
                      {"mods/b.jar.ignored", "B"},
                      {"mods/c.jar", "C"},
                      {"mods/c.jar.ignored", "old too"}},
       .fetched = {"mods/c.jar"}},
      {.name = "a file named by several entries is judged for each of them",
       .before = Files{{"a.txt", "A"}, {"mods/d.jar.ignored", "D"}},
       .listing = {{"a.txt", "a.txt", sha("A")},
                   {"a.txt", "a.txt", sha("B")},
                   {"mods/d.jar.ignored", "d.jar.ignored", sha("D")},
                   {"mods/d.jar", "d.jar", sha("D")},
                   {"mods/e.jar", "d.jar", sha("E")}},
       .served = {{"a.txt", "B"}, {"mods/e.jar", "E"}},
       .after = Files{{"a.txt", "B"}, {"mods/d.jar.ignored", "D"}, {"mods/e.jar", "E"}},
       .fetched = {"a.txt", "mods/e.jar"}},
      {.name = "a twin that cannot be hashed counts as the empty text",
       .before = Files{{"mods/f.jar.ignored/inner", "I"}, {"mods/g.jar.ignored/inner", "I"}},
       .listing = {{"mods/f.jar", "f.jar", sha("F")}, {"mods/g.jar", "g.jar", ""}},
       .served = {{"mods/f.jar", "F"}, {"mods/g.jar", "G"}},
       .after = Files{{"mods/f.jar", "F"}},
       .fetched = {"mods/f.jar"},
       .folders_after = {"mods/f.jar.ignored", "mods/g.jar.ignored"}},
      {.name = "a listing with an error status leaves the disk untouched",
       .before = Files{{"junk.txt", "J"}, {"mods/a.jar", "A"}},
       .listing = {},
       .listing_reply = Reply::json("[]", 500),
       .error = "Download failed with status code: 500 Internal Server Error"},
      {.name = "a listing with an error status does not create the profile folder",
       .before = std::nullopt,
       .listing = {},
       .listing_reply = Reply::json("[]", 404),
       .error = "Download failed with status code: 404 Not Found"},
      {.name = "a body that is not a listing leaves the disk untouched",
       .before = Files{{"junk.txt", "J"}},
       .listing = {},
       .listing_reply = Reply::html(200, "<html>[]</html>"),
       .error = "error decoding response body"},
      {.name = "an element without its hash is no listing",
       .before = Files{{"junk.txt", "J"}},
       .listing = {},
       .listing_reply = Reply::json(R"([{"path": "a", "name": "a"}])"),
       .error = "error decoding response body"},
      {.name = "a failing download removes nothing and leaves the old file whole",
       .before = Files{{"junk.txt", "J"}, {"b.txt", "old"}},
       .listing = {{"b.txt", "b.txt", sha("new")}},
       .failing = {"b.txt"},
       .error = "Download failed with status code: 500 Internal Server Error",
       .fetched = {"b.txt"}},
      {.name = "a folder where a listed file should be fails the batch",
       .before = Files{{"d/inner.txt", "I"}, {"junk.txt", "J"}},
       .listing = {{"d", "d", sha("D")}},
       .served = {{"d", "D"}},
       .error = "Is a directory",
       .fetched = {"d"}},
      {.name = "paths with spaces and delimiters are requested encoded",
       .before = Files{},
       .listing = {{"mods/My Mod.jar", "My Mod.jar", sha("1")},
                   {"config/a#b?.txt", "a#b?.txt", sha("2")},
                   {"100%.txt", "100%.txt", sha("3")},
                   {"\xC3\xA9t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt", sha("4")}},
       .served = {{"mods/My Mod.jar", "1"},
                  {"config/a#b?.txt", "2"},
                  {"100%.txt", "3"},
                  {"\xC3\xA9t\xC3\xA9.txt", "4"}},
       .after = Files{{"mods/My Mod.jar", "1"},
                      {"config/a#b?.txt", "2"},
                      {"100%.txt", "3"},
                      {"\xC3\xA9t\xC3\xA9.txt", "4"}},
       .fetched = {"mods/My Mod.jar", "config/a#b?.txt", "100%.txt", "\xC3\xA9t\xC3\xA9.txt"}},
      {.name = "a backslash in a listed path or a prefix is read as a slash",
       .before = Files{{"config/b.cfg", "old"}, {"saves/w.dat", "W"}},
       .listing = {{"config\\b.cfg", "b.cfg", sha("new")}},
       .served = {{"config/b.cfg", "new"}},
       .exclude = {"saves\\"},
       .after = Files{{"config/b.cfg", "new"}, {"saves/w.dat", "W"}},
       .fetched = {"config/b.cfg"}},
      {.name = "an empty listing removes nothing, even without exclude prefixes",
       .before = Files{{"a.txt", "A"},
                       {"mods/y.jar", "Y"},
                       {"mods/x.jar.ignored", "X"},
                       {"options.txt", "O"},
                       {"saves/w/level.dat", "L"},
                       {"screenshots/s.png", "S"},
                       {"config/c.toml", "C"},
                       {"logs/latest.log", "G"}},
       .listing = {},
       .fetched = {},
       .warnings = {"The file listing of profile survie is empty: no file is removed."}},
      {.name = "the player's own files stay whatever the exclude prefixes; a listed one is fetched",
       .before = Files{{"saves/w/level.dat", "L"},
                       {"saves/server/level.dat", "old"},
                       {"screenshots/s.png", "S"},
                       {"options.txt", "O"},
                       {"servers.dat", "D"},
                       {"savesX", "X"},
                       {"saves.txt", "X"},
                       {"config/options.txt", "X"},
                       {"screenshots.png", "X"},
                       {"junk.txt", "J"}},
       .listing = {{"saves/server/level.dat", "level.dat", sha("new")}},
       .served = {{"saves/server/level.dat", "new"}},
       .exclude = {"./saves", "/saves"},
       .after = Files{{"saves/w/level.dat", "L"},
                      {"saves/server/level.dat", "new"},
                      {"screenshots/s.png", "S"},
                      {"options.txt", "O"},
                      {"servers.dat", "D"}},
       .fetched = {"saves/server/level.dat"}},
      {.name = "an empty prefix keeps every file",
       .before = Files{{"a.txt", "A"}, {"mods/y.jar", "Y"}, {"l.txt", "L"}},
       .listing = {{"l.txt", "l.txt", sha("L")}},
       .exclude = {""},
       .fetched = {}},
      {.name = "prefixes of prefixes, and one that sorts between",
       .before = Files{{"conf/a", "A"},
                       {"config/b", "B"},
                       {"configs/c", "C"},
                       {"cz/d", "D"},
                       {"co", "E"},
                       {"l.txt", "L"}},
       .listing = {{"l.txt", "l.txt", sha("L")}},
       .exclude = {"config", "conf", "configs/", "cz/"},
       .after = Files{{"conf/a", "A"},
                      {"config/b", "B"},
                      {"configs/c", "C"},
                      {"cz/d", "D"},
                      {"l.txt", "L"}},
       .fetched = {}},
      {.name = "a local name that is not UTF-8 is left in place and named; the rest goes on",
       .before = Files{{"config/caf\xE9.txt", "B"}, {"junk.txt", "J"}, {"l.txt", "L"}},
       .listing = {{"l.txt", "l.txt", sha("L")}},
       .after = Files{{"config/caf\xE9.txt", "B"}, {"l.txt", "L"}},
       .fetched = {},
       .warnings = {"Left in place a file whose name is not valid UTF-8: config/caf\xEF\xBF\xBD.txt"}},
      {.name = "a listed path with \".\" and empty components is kept where it is fetched",
       .before = Files{{"a/b.txt", "B"}},
       .listing = {{"./a//b.txt", "b.txt", sha("B")}, {"c/./d.txt", "d.txt", sha("D")}},
       .served = {{"c/./d.txt", "D"}, {"c/d.txt", "D"}},
       .after = Files{{"a/b.txt", "B"}, {"c/d.txt", "D"}},
       .fetched = {"c/d.txt"}},
      {.name = "served bytes that differ from the listed digest every time: refused, nothing left",
       .before = Files{{"a.txt", "old"}, {"junk.txt", "J"}},
       .listing = {{"a.txt", "a.txt", sha("A")}},
       .served = {{"a.txt", "not A"}},
       .error = "Download failed with status code: SHA-1 mismatch for ",
       .fetched = {"a.txt"}},
      {.name = "served bytes that differ once: fetched again and kept",
       .before = Files{{"a.txt", "old"}, {"junk.txt", "J"}},
       .listing = {{"a.txt", "a.txt", sha("A")}, {"mods/m.jar", "m.jar", sha("M")}},
       .served = {{"a.txt", "A"}, {"mods/m.jar", "M"}},
       .damaged_once = {"a.txt", "mods/m.jar"},
       .after = Files{{"a.txt", "A"}, {"mods/m.jar", "M"}},
       .fetched = {"a.txt", "mods/m.jar"}},
      {.name = "names that differ only by an escape get their own bytes",
       .before = Files{},
       .listing = {{"config/a%20b.txt", "a%20b.txt", sha("escaped")},
                   {"config/a b.txt", "a b.txt", sha("spaced")},
                   {"config/%41.txt", "%41.txt", sha("percent")},
                   {"config/A.txt", "A.txt", sha("letter")}},
       .served = {{"config/a%20b.txt", "escaped"},
                  {"config/a b.txt", "spaced"},
                  {"config/%41.txt", "percent"},
                  {"config/A.txt", "letter"}},
       .after = Files{{"config/a%20b.txt", "escaped"},
                      {"config/a b.txt", "spaced"},
                      {"config/%41.txt", "percent"},
                      {"config/A.txt", "letter"}},
       .fetched = {"config/a%20b.txt", "config/a b.txt", "config/%41.txt", "config/A.txt"}},
      {.name = "a listing over the size limit touches nothing",
       .before = Files{{"junk.txt", "J"}},
       .listing = {},
       .listing_reply = Reply::json("[" + std::string(4000, ' ') + "]").chunked(),
       .error = "The file listing of profile survie is larger than 1000 bytes.",
       .limits = {.max_bytes = 1000}},
      {.name = "a listing that says it is over the size limit is not read",
       .before = std::nullopt,
       .listing = {},
       .listing_reply = Reply::json("[" + std::string(4000, ' ') + "]"),
       .error = "The file listing of profile survie is larger than 1000 bytes.",
       .limits = {.max_bytes = 1000}},
      {.name = "a listing with 320,000 spaces between two entries is read",
       .before = std::nullopt,
       .listing = {},
       .listing_reply = Reply::json(R"([{"path":"a.txt","name":"a.txt","hash":")" + sha("A") + R"("},)" +
                                    std::string(320'000, ' ') + R"({"path":"b.txt","name":"b.txt","hash":")" +
                                    sha("B") + R"("}])"),
       .served = {{"a.txt", "A"}, {"b.txt", "B"}},
       .after = Files{{"a.txt", "A"}, {"b.txt", "B"}},
       .fetched = {"a.txt", "b.txt"}},
      {.name = "a listing of the size limit exactly is read",
       .before = Files{{"l.txt", "L"}},
       .listing = {},
       .listing_reply = Reply::json(listing_body({{"l.txt", "l.txt", sha("L")}})),
       .limits = {.max_bytes = listing_body({{"l.txt", "l.txt", sha("L")}}).size()}},
      {.name = "a trickling listing fails at the whole-time limit and touches nothing",
       .before = Files{{"junk.txt", "J"}},
       .listing = {},
       .listing_reply =
           Reply::json("[" + std::string(400, ' ') + "]").chunked().in_pieces(1, std::chrono::milliseconds(20)),
       .error = "The file listing of profile survie did not arrive within 0.5 seconds.",
       .limits = {.whole_time = std::chrono::milliseconds(500)}},
      {.name = "a compressed listing that expands past the size limit touches nothing",
       .before = Files{{"junk.txt", "J"}},
       .listing = {},
       .listing_reply = Reply::ok(tarnwick::testing::gzip("[" + std::string(1u << 20, ' ') + "]"))
                            .with_header("Content-Encoding", "gzip"),
       .error = "The file listing of profile survie is larger than 4096 bytes.",
       .limits = {.max_bytes = 4096}},
  };
  // A listing bomb of every coding is refused at the listing's own limit.
  for (const std::string coding : {"gzip", "br", "zstd"}) {
    // No limits are set here, so the default applies. The body decodes to 300 << 20 = 314,572,800
    // bytes, which is more than the 268,435,456 bytes (256 << 20) named in the error.
    scenarios.push_back(
        {.name = "a " + coding + " listing that decodes past the default limit touches nothing",
         .before = Files{{"junk.txt", "J"}},
         .listing = {},
         .listing_reply = Reply::ok(tarnwick::testing::compressed_zeros(coding, std::size_t{300} << 20))
                              .with_header("Content-Encoding", coding),
         .error = "The file listing of profile survie is larger than 268435456 bytes."});
  }

  // Each row gets its own folder, server and client, so neither files, cookies nor recorded
  // requests pass from one row to the next. Only the log is shared.
  for (const auto& s : scenarios) {
    // Adds the row's name to every failure reported in this round, which is what tells the rows
    // apart.
    SCOPED_TRACE(s.name);
    TempDir dir;
    // The folder lies one level below profiles, so a row without a folder before also lacks its
    // parent, and the synchronisation has to create both.
    const fs::path profile = dir.path() / "profiles" / "survie";
    // An empty Files stands for a profile folder that exists without files, so the folder is
    // created even when there is nothing to write into it.
    if (s.before) {
      fs::create_directories(profile);
      write_files(profile, *s.before);
    }
    LauncherServer launcher;
    auto client = tarnwick::testing::loopback_client();
    // A reply given by the row wins over its listing. The body built from the listing is computed
    // either way, as it is an argument of value_or.
    launcher.server.serve(std::string(kListingPath),
                          s.listing_reply.value_or(Reply::json(listing_body(s.listing))));
    // These three are filled before the synchronisation because the server's threads read them
    // while it runs, and the mutex guards damaged_once alone.
    launcher.files = s.served;
    launcher.failing = s.failing;
    launcher.damaged_once = s.damaged_once;
    // Without this, the warnings of the row before would be counted among those of this one.
    testing::RecordingLog::get().clear();

    auto result = sync_with(launcher, *client, profile, s.exclude, s.mods, {}, s.limits);

    // The text streamed behind the check is evaluated when the check fails, so error() is not
    // called on a result that succeeded. The same holds for the other tests that print an error.
    if (s.error.empty()) {
      EXPECT_TRUE(result) << result.error().debug();
    } else if (!result) {
      EXPECT_TRUE(result.error().display().starts_with(s.error)) << result.error().display();
      // Errors of the listing's own limits, by size or by time, begin with these words and are of
      // the kind General. The other failures in the table, from a status, a body that can't be
      // decoded or a failed download, are of the kind Launcher.
      EXPECT_EQ(result.error().kind(), s.error.starts_with("The file listing")
                                           ? AppError::Kind::General
                                           : AppError::Kind::Launcher);
    } else {
      ADD_FAILURE() << "succeeded";
    }
    const auto listings = launcher.server.requests_to(kListingPath);
    // One request whatever the outcome, so a listing that fails is not asked for again. It is an
    // ASSERT because the next check reads the first element.
    ASSERT_EQ(listings.size(), 1u);
    EXPECT_EQ(listings[0].params,
              (std::multimap<std::string, std::string>{{"directory", "survie"}}));
    // Compared after failures as well: a row whose listing is refused expects an empty set, which
    // shows that no download was started.
    EXPECT_EQ(launcher.fetched(), s.fetched);

    // The test is on the optional, not on its content, so an after of Files{} is used as it
    // stands. Both branches are const lvalues of the same type, so the reference binds to the
    // row's own field without a copy.
    const std::optional<Files>& expected = s.after ? s.after : s.before;
    if (expected) {
      EXPECT_EQ(read_files(profile), *expected);
    } else {
      // Reached when a row gives neither a state before nor one after: the failed call must not
      // have created the profile folder.
      EXPECT_FALSE(fs::exists(profile));
    }
    for (const auto& folder : s.folders_after)
      EXPECT_TRUE(fs::is_directory(profile / folder)) << folder;
    std::vector<std::string> warnings;
    for (const auto& record : testing::RecordingLog::get().records_for(log::kCommands))
      warnings.push_back(record.message);
    // Nothing is filtered out by level or text, so any further record of this category fails the
    // row.
    EXPECT_EQ(warnings, s.warnings);
    client.reset();
    // Nothing appears beside the profile folder.
    std::set<std::string> beside;
    // The iterator doesn't follow links to folders by default. The parent folder profiles is
    // allowed, since either the setup or the synchronisation creates it.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      const auto relative = fs::relative(entry.path(), dir.path()).string();
      if (!relative.starts_with("profiles/survie")) beside.insert(relative);
    }
    // begin() is read when the check fails, and then the set can't be empty, as an empty one
    // passes.
    EXPECT_TRUE(beside.empty() || beside == std::set<std::string>{"profiles"}) << *beside.begin();
  }
}

// Listings that hold entries leading out of the profile folder, by their text or through a
// link in their folders: nothing is fetched for them, nothing outside the profile folder is
// written, and nothing in it is removed.
TEST(SyncProfileFilesScenarios, EntriesThatLeaveTheProfileWriteAndRemoveNothing) {
  // The temporary folder gets its path when a case runs, after the table was built, so the table
  // holds this marker and the loop puts the real path in its place.
  constexpr std::string_view kOutside = "<outside>";  // in a link: the folder beside the profiles
  const std::string every_entry_passed_over =
      "Every entry of the file listing of profile survie was passed over: no file is removed.";
  // Builds the warning for one entry that leads out through a link. Entries that lead out by their
  // text alone have no such record in the cases below, just the summary when nothing usable is
  // left.
  const auto passed_over = [](std::string_view path) {
    return "The listed file " + std::string(path) +
           " of profile survie is passed over: its folder leads out of the profile folder "
           "through a link.";
  };
  // The profile's content both before and after every case. Any file fetched, replaced or removed
  // would show as a difference from it.
  const Files player = {{"a.txt", "A"}, {"mods/m.jar", "M"}, {"config/c.cfg", "C"}};
  // `entry` beside the player's files, listed with their digests.
  const auto beside_the_player = [](Listed entry) {
    // The three usable entries match what is on the disk, so they cause no download. They also
    // keep the listing from being passed over as a whole, so the case expects the warning for its
    // own entry without the summary.
    return std::vector<Listed>{entry, {"a.txt", "a.txt", sha("A")},
                               {"mods/m.jar", "m.jar", sha("M")},
                               {"config/c.cfg", "c.cfg", sha("C")}};
  };
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> links = {};  // below the profile -> target
    std::vector<Listed> listing = {};
    Files served = {};
    // No case here sets it: not one of the entries may lead to a request, even though the server
    // has content for most of them.
    std::set<std::string> fetched = {};
    std::vector<std::string> warnings = {};
  };
  // A relative link is resolved from the folder it lies in. From the profile folder, ../../outside
  // climbs over profiles to the folder beside it. From config, ../.. ends at profiles, so
  // config/up/other/f would be written to profiles/other/f. In the shared case, the file behind
  // the link has the listed digest, and linkdir/o.txt has an empty hash that any present file
  // would match. Both must be passed over all the same. Where every entry falls away, the summary
  // comes after the single warnings.
  const std::vector<Case> cases = {
      {.name = "every entry passed over",
       .listing = {{"../escape", "e", ""}, {"/abs", "a", ""}},
       .served = {{"escape", "E"}, {"abs", "A"}},
       .warnings = {every_entry_passed_over}},
      {.name = "a \"..\" entry alone",
       .listing = {{"mods/../../../outside/x.txt", "x.txt", sha("X")}},
       .served = {{"outside/x.txt", "X"}},
       .warnings = {every_entry_passed_over}},
      {.name = "an absolute entry alone",
       .listing = {{"/etc/x.txt", "x.txt", sha("X")}},
       .served = {{"etc/x.txt", "X"}},
       .warnings = {every_entry_passed_over}},
      {.name = "through a folder link out of the profile, beside a usable entry",
       .links = {{"linkdir", "../../outside"}},
       .listing = beside_the_player({"linkdir/dir/f", "f", sha("new")}),
       .served = {{"linkdir/dir/f", "new"}},
       .warnings = {passed_over("linkdir/dir/f")}},
      {.name = "through an absolute folder link, to a folder that is not there yet",
       .links = {{"abslink", std::string(kOutside) + "/dir"}},
       .listing = beside_the_player({"abslink/new/f", "f", sha("new")}),
       .served = {{"abslink/new/f", "new"}},
       .warnings = {passed_over("abslink/new/f")}},
      {.name = "through a link deeper down that climbs out",
       .links = {{"config/up", "../.."}},
       .listing = beside_the_player({"config/up/other/f", "f", sha("new")}),
       .served = {{"config/up/other/f", "new"}},
       .warnings = {passed_over("config/up/other/f")}},
      {.name = "present through a folder link out with the listed digest: not taken as present",
       .links = {{"shared", "../../outside/dir"}},
       .listing = beside_the_player({"shared/f", "f", sha("old")}),
       .served = {{"shared/f", "old"}},
       .warnings = {passed_over("shared/f")}},
      {.name = "every entry through a link out of the profile",
       .links = {{"linkdir", "../../outside"}},
       .listing = {{"linkdir/dir/f", "f", sha("new")}, {"linkdir/o.txt", "o.txt", ""}},
       .served = {{"linkdir/dir/f", "new"}},
       .warnings = {passed_over("linkdir/dir/f"), passed_over("linkdir/o.txt"),
                    every_entry_passed_over}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path profile = dir.path() / "profiles" / "survie";
    const fs::path outside = dir.path() / "outside";
    // Comes before the links, because the link config/up needs the folder config to exist.
    write_files(profile, player);
    // The files that must survive: dir/f holds old, while the listed entries that reach it would
    // bring new.
    write_files(outside, {{"o.txt", "O"}, {"dir/f", "old"}});
    for (const auto& [name, target] : c.links) {
      std::string text = target;
      // Only the marker is replaced and the rest is kept, so the marker followed by /dir becomes
      // the absolute path of the folder dir in outside.
      if (text.starts_with(kOutside)) text.replace(0, kOutside.size(), outside.string());
      fs::create_directory_symlink(text, profile / name);
    }
    LauncherServer launcher;
    auto client = tarnwick::testing::loopback_client();
    launcher.server.serve(std::string(kListingPath), Reply::json(listing_body(c.listing)));
    launcher.files = c.served;
    testing::RecordingLog::get().clear();

    auto result = sync_with(launcher, *client, profile);
    // Passing over an entry is a warning and not a failure, so the call succeeds even when no
    // entry is left.
    ASSERT_TRUE(result) << result.error().debug();
    EXPECT_EQ(launcher.fetched(), c.fetched);
    EXPECT_EQ(read_files(profile), player);
    // The content is compared and not just the names, so a file overwritten through a link would
    // be noticed.
    EXPECT_EQ(read_files(outside), (Files{{"o.txt", "O"}, {"dir/f", "old"}}));
    std::vector<std::string> warnings;
    for (const auto& record : testing::RecordingLog::get().records_for(log::kCommands))
      warnings.push_back(record.message);
    EXPECT_EQ(warnings, c.warnings);
    client.reset();
    // Nothing new beside the profile folder, nor in the folder outside.
    std::set<std::string> elsewhere;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      const auto relative = fs::relative(entry.path(), dir.path()).string();
      if (!relative.starts_with("profiles/survie")) elsewhere.insert(relative);
    }
    // The full list is spelled out, so a new folder counts as much as a new file. Following
    // abslink/new/f would add outside/dir/new, and following config/up/other/f would add
    // profiles/other.
    EXPECT_EQ(elsewhere, (std::set<std::string>{"profiles", "outside", "outside/o.txt",
                                                "outside/dir", "outside/dir/f"}));
  }
}

// A link that stays inside the profile folder is followed: the file listed through it is
// fetched into the folder it names.
TEST_F(SyncProfileFiles, AFolderLinkThatStaysInsideIsFollowed) {
  TempDir dir;
  const fs::path profile = dir.path() / "p";
  write_files(profile, {{"config/kept.cfg", "K"}});
  // The target is relative to the link's own folder, so alias stands for config in the same
  // profile.
  fs::create_directory_symlink("config", profile / "alias");
  // From inside config, ../config is config itself. The link is a loop that still stays in the
  // profile, and config/self/g.cfg means config/g.cfg.
  fs::create_directory_symlink("../config", profile / "config" / "self");
  // The first entry is already there with its digest when read through the link, so it needs no
  // download. The second also needs a new folder behind the link.
  launcher.server.serve(
      std::string(kListingPath),
      Reply::json(listing_body({{"alias/kept.cfg", "kept.cfg", sha("K")},
                                {"alias/new/f.cfg", "f.cfg", sha("F")},
                                {"config/self/g.cfg", "g.cfg", sha("G")}})));
  launcher.files = {{"alias/new/f.cfg", "F"}, {"config/self/g.cfg", "G"}};
  testing::RecordingLog::get().clear();
  // The listing names these files by way of the links, not by the paths where they really lie. The
  // prefix keeps everything under config, so the test depends on where files are written and not
  // on what the removal thinks of them.
  ASSERT_TRUE(sync_with(launcher, *client, profile, {"config/"}));
  // The request uses the path as it is listed, with the link in it, and not the resolved one.
  EXPECT_EQ(launcher.fetched(), (std::set<std::string>{"alias/new/f.cfg", "config/self/g.cfg"}));
  // On the disk the same files stand in the folder the links name: alias/new/f.cfg has become
  // config/new/f.cfg, and config/self/g.cfg has become config/g.cfg.
  EXPECT_EQ(read_files(profile),
            (Files{{"config/kept.cfg", "K"}, {"config/new/f.cfg", "F"}, {"config/g.cfg", "G"}}));
  EXPECT_TRUE(testing::RecordingLog::get().records_for(log::kCommands).empty());
}

TEST_F(SyncProfileFiles, OneListingPerCallThroughTheSharedClient) {
  // These are the options the launcher's own shared client is made from, so the user agent and the
  // cookie handling checked below are the real ones.
  tarnwick::http::ClientOptions options = shared_client_options();
  options.proxy = "";
  client = tarnwick::http::Client::create(options);

  // Path=/ makes the cookie valid for the whole server. Without it the cookie would be limited to
  // the folder of the listing's own address.
  launcher.server.serve(std::string(kListingPath),
                        Reply::json(listing_body({{"a.txt", "a.txt", sha("A")}}))
                            .with_header("Set-Cookie", "session=s1; Path=/"));
  launcher.files = {{"a.txt", "A"}};
  TempDir dir;
  ASSERT_TRUE(sync_with(launcher, *client, dir.path() / "p"));
  // The same client and the same folder again: the client brings the cookie of the first call, and
  // the folder brings the file that is already up to date.
  ASSERT_TRUE(sync_with(launcher, *client, dir.path() / "p"));

  const auto listings = launcher.server.requests_to(kListingPath);
  // The second call asks for the listing again and doesn't rely on what the first one received.
  ASSERT_EQ(listings.size(), 2u);
  // A missing header gives a readable value instead of an invalid iterator, so the comparison
  // fails with a clear message.
  const auto header = [](const tarnwick::testing::RequestRecord& r, const std::string& name) {
    auto found = r.headers.find(name);
    return found == r.headers.end() ? std::string("<none>") : found->second;
  };
  EXPECT_EQ(header(listings[0], "User-Agent"), "voviverevu/1.0.0");
  EXPECT_EQ(header(listings[1], "User-Agent"), "voviverevu/1.0.0");
  // The cookie came with the reply to the first listing and is sent with the second, so it is kept
  // by the client from one call to the next.
  EXPECT_EQ(header(listings[1], "Cookie"), "session=s1");
  const auto file = launcher.server.requests_to(std::string(kFilesPrefix) + "a.txt");
  ASSERT_EQ(file.size(), 1u);  // the second call found it up to date
  // The file was requested during the first call, right after the listing that set the cookie, so
  // the cookie is already in use within that call.
  EXPECT_EQ(header(file[0], "Cookie"), "session=s1");
  EXPECT_EQ(header(file[0], "User-Agent"), "voviverevu/1.0.0");
}

TEST_F(SyncProfileFiles, AListingIsTakenCompressedWhenTheRequestOffersIt) {
  const std::string listing = listing_body({{"a.txt", "a.txt", sha("A")}, {"mods/m.jar", "m.jar", sha("M")}});
  // The server answers 406 unless the request offers gzip, so the synchronisation can succeed only
  // if the client names that coding and then unpacks the body before the listing is parsed.
  launcher.server.handle(std::string(kListingPath), [&](const tarnwick::testing::Request& request) {
    if (!tarnwick::testing::offers_gzip(request)) return Reply::error(406);
    return Reply::ok(tarnwick::testing::gzip(listing)).with_header("Content-Encoding", "gzip");
  });
  launcher.files = {{"a.txt", "A"}, {"mods/m.jar", "M"}};
  TempDir dir;
  ASSERT_TRUE(sync_with(launcher, *client, dir.path() / "p"));
  // Both files are in place, which shows that the unpacked listing was read to its end.
  EXPECT_EQ(read_files(dir.path() / "p"), (Files{{"a.txt", "A"}, {"mods/m.jar", "M"}}));
}

// A launcher server that stops answering, before the head, after it or in the middle of the
// listing, ends the synchronisation with the timeout once the shared client's stall limit is
// over, and nothing is changed.
TEST_F(SyncProfileFiles, AListingThatStopsComingEndsWithATimeout) {
  using namespace std::chrono_literals;
  // The argument shortens the stall limit to half a second, and the other options stay those of
  // the shared client.
  tarnwick::http::ClientOptions options = shared_client_options(500ms);
  options.proxy = "";
  client = tarnwick::http::Client::create(options);
  const std::string listing = listing_body({{"a.txt", "a.txt", sha("A")}});
  // The delay of an hour is far beyond the stall limit, so the test can't pass by waiting for the
  // reply. The last reply breaks off after half of the body, when the client has already received
  // data.
  for (const Reply& reply : {Reply::json(listing).delayed(1h), Reply::json(listing).silent_after_head(),
                             Reply::json(listing).silent_after(listing.size() / 2)}) {
    // Each round puts its own reply in the place of the one before, on the same path and with the
    // same client.
    launcher.server.serve(std::string(kListingPath), reply);
    TempDir dir;
    auto result = sync_with(launcher, *client, dir.path() / "p");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "Timeout error");
    // The profile folder must not exist yet, so it is not created before the listing has arrived
    // in full.
    EXPECT_FALSE(fs::exists(dir.path() / "p"));
  }
  // Checked once after the loop, as the server has collected the requests of all three rounds.
  EXPECT_TRUE(launcher.fetched().empty());
}

TEST_F(SyncProfileFiles, BytesThatNeverMatchTheListedDigestAreTriedAgainThenNamed) {
  TempDir dir;
  const fs::path profile = dir.path() / "p";
  write_files(profile, {{"config/a.txt", "old"}});
  launcher.server.serve(std::string(kListingPath),
                        Reply::json(listing_body({{"config/a.txt", "a.txt", sha("A")}})));
  launcher.files = {{"config/a.txt", "not A"}};
  auto result = sync_with(launcher, *client, profile);
  ASSERT_FALSE(result);
  // The whole message is compared here, where the table checks just its beginning: it names the
  // target on the disk, the listed digest and the digest of the bytes that came.
  EXPECT_EQ(result.error().display(), "Download failed with status code: SHA-1 mismatch for " +
                                          (profile / "config" / "a.txt").string() + ": expected " +
                                          sha("A") + ", got " + sha("not A"));
  // A wrong digest uses up the configured number of attempts, no more and no fewer.
  EXPECT_EQ(launcher.server.requests_to(std::string(kFilesPrefix) + "config/a.txt").size(),
            tarnwick::testing::quick_download_options().attempts);
  // The old file is still whole and nothing lies beside it, so the refused bytes were kept away
  // from the target and cleared away.
  EXPECT_EQ(read_files(profile), (Files{{"config/a.txt", "old"}}));
}

// An optional mod switched off at version 1, the server now at version 2, then switched on
// again (and the other way round): the game starts with the listed version.
TEST_F(SyncProfileFiles, ASwitchedOptionalModGetsTheListedVersion) {
  // The state of one optional mod across an update. The plain file is the switched-on form and the
  // file ending in .ignored the switched-off one, and after must hold exactly one of them, with
  // the content v2.
  struct Case {
    std::string name;
    Files before;
    bool enabled;
    Files after;
  };
  // In the first row the twin holds v1, whose digest is not the listed one, so v2 is fetched as
  // the plain file. Applying the switch must then drop the old twin and not rename it over the new
  // file. In the last row the switched-off mod is not fetched, and the plain file that already
  // holds v2 takes the place of the v1 twin.
  const std::vector<Case> cases = {
      {"switched on again after an update", {{"mods/opt.jar.ignored", "v1"}}, true,
       {{"mods/opt.jar", "v2"}}},
      {"switched on, the update already fetched beside the old twin",
       {{"mods/opt.jar", "v2"}, {"mods/opt.jar.ignored", "v1"}}, true, {{"mods/opt.jar", "v2"}}},
      {"switched off, the listed version in the twin", {{"mods/opt.jar", "v1"}, {"mods/opt.jar.ignored", "v2"}},
       false, {{"mods/opt.jar.ignored", "v2"}}},
      {"switched off, the listed version in the plain file",
       {{"mods/opt.jar", "v2"}, {"mods/opt.jar.ignored", "v1"}}, false,
       {{"mods/opt.jar.ignored", "v2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path profile = dir.path() / "p";
    write_files(profile, c.before);
    // The listing names the mod by its plain path in every case, also when the player has switched
    // it off.
    launcher.server.serve(std::string(kListingPath),
                          Reply::json(listing_body({{"mods/opt.jar", "opt.jar", sha("v2")}})));
    launcher.files = {{"mods/opt.jar", "v2"}};
    const std::vector<OptionalMod> mods = {{"opt.jar", c.enabled}};
    // The result tells the next step which copies have the listed digest, so that it can choose
    // between the plain file and the twin.
    auto listed = sync_with(launcher, *client, profile, {}, mods);
    ASSERT_TRUE(listed) << listed.error().debug();
    // Must follow the synchronisation, since it works from its result and from the files it has
    // just fetched. The same list of mods goes to both calls.
    ASSERT_TRUE(apply_optional_mods(profile, mods, *listed));
    EXPECT_EQ(read_files(profile), c.after);
  }
}

// The launcher shutting down does not wait for the listing.
TEST_F(SyncProfileFiles, AStopRequestEndsTheListingsWait) {
  using namespace std::chrono_literals;
  const std::string listing = listing_body({{"a.txt", "a.txt", sha("A")}});
  // The first reply leaves the client waiting for the head, the second for the rest of the body
  // after five bytes. Neither would end by itself within the time allowed below.
  for (const Reply& reply : {Reply::json(listing).delayed(1h), Reply::json(listing).silent_after(5)}) {
    launcher.server.serve(std::string(kListingPath), reply);
    TempDir dir;
    std::stop_source stop;
    SyncOptions options = quick_options();
    // The token travels in the download options, yet it has to end the wait for the listing too,
    // before any download exists.
    options.download.stop = stop.get_token();
    // The thread uses stop by reference. It is declared after stop and joins when it is destroyed,
    // so it has ended before stop goes, also when an ASSERT leaves the test early.
    std::jthread stopper([&] {
      std::this_thread::sleep_for(200ms);
      stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    auto result = sync_profile_files(
        {.profile_dir = dir.path() / "p", .profile_id = "survie"},
        {.client = *client, .launcher_base = launcher.base(), .options = options});
    ASSERT_FALSE(result);
    // The stop comes after 200 ms, so three seconds leave room for a slow machine and are still
    // far below the hour the first reply would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(fs::exists(dir.path() / "p"));
  }
}

TEST_F(SyncProfileFiles, ReportsEachFetchedFileAsCustomProgress) {
  launcher.server.serve(
      std::string(kListingPath),
      Reply::json(listing_body({{"a.txt", "a.txt", sha("A")}, {"b/c.txt", "c.txt", sha("C")}})));
  launcher.files = {{"a.txt", "A"}, {"b/c.txt", "C"}};
  TempDir dir;
  const fs::path profile = dir.path() / "p";
  tarnwick::Emitter emitter;
  // Attached to the emitter before the call, so that the first event is not missed.
  tarnwick::testing::EventLog<tarnwick::EmitterEvent::MultipleDownloadProgress> progress(emitter);
  ASSERT_TRUE(sync_with(launcher, *client, profile, {}, {}, emitter));
  emitter = tarnwick::Emitter();
  const auto events = progress.all();
  // One event for each file of the listing, as neither is on the disk yet. The loop below relies
  // on this number for the total.
  ASSERT_EQ(events.size(), 2u);
  std::set<std::string> paths;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // The counter runs 1, 2 in the order of the events. Which file comes first is left open, so
    // the paths are gathered in a set.
    EXPECT_EQ(events[i].current, i + 1);
    EXPECT_EQ(events[i].total, 2u);
    EXPECT_EQ(events[i].kind, "Custom");
    paths.insert(events[i].path);
  }
  // The events carry the path of the target on the disk and not the path from the listing.
  EXPECT_EQ(paths, (std::set<std::string>{(profile / "a.txt").string(),
                                          (profile / "b" / "c.txt").string()}));
}

TEST_F(SyncProfileFiles, JobsFollowTheListingWhateverTheSizes) {
  TempDir dir;
  const fs::path profile = dir.path() / "p";
  // The file listed first is the small one, with 3 bytes against 1,048,576, so an order by size,
  // largest first, would differ from the order of the listing.
  write_files(profile, {{"small.txt", "old"}, {"big.txt", std::string(1 << 20, 'x')}});
  launcher.server.serve(std::string(kListingPath),
                        Reply::json(listing_body({{"small.txt", "small.txt", sha("new")},
                                                  {"big.txt", "big.txt", sha("new")}})));
  launcher.failing = {"big.txt"};  // 500; small.txt is not served: 404
  // Both downloads fail, with different statuses, so the status in the error tells which job
  // counted as the first. The 404 belongs to small.txt, which the listing names first, and a 500
  // would point to big.txt.
  auto result = sync_with(launcher, *client, profile);
  ASSERT_FALSE(result);
  // The batch ends with the error of its first job.
  EXPECT_EQ(result.error().display(), "Download failed with status code: 404 Not Found");
}

TEST_F(SyncProfileFiles, LinkToAFolderIsNotWalked) {
  TempDir dir;
  const fs::path profile = dir.path() / "p";
  const fs::path outside = dir.path() / "outside";
  write_files(outside, {{"kept.txt", "K"}, {"listed.txt", "L"}});
  // The profile has no files of its own, so its folder is made by hand before the link can be put
  // into it.
  fs::create_directories(profile);
  fs::create_directory_symlink(outside, profile / "linked");

  launcher.server.serve(std::string(kListingPath),
                        Reply::json(listing_body({{"linked/listed.txt", "listed.txt", sha("L")}})));
  ASSERT_TRUE(sync_with(launcher, *client, profile));
  // Both files behind the link are still there, the listed one and the one that no entry names.
  EXPECT_EQ(read_files(outside), (Files{{"kept.txt", "K"}, {"listed.txt", "L"}}));
  EXPECT_TRUE(launcher.fetched().empty());  // passed over: the link leads out of the profile
}

TEST_F(SyncProfileFiles, AFailedRemovalEndsTheCallWithAnIoError) {
  TempDir dir;
  const fs::path profile = dir.path() / "p";
  write_files(profile, {{"junk.txt", "J"}});
  // The listing has to name a usable file: with an empty one nothing would be removed, and the
  // call would not reach the failing step.
  launcher.server.serve(std::string(kListingPath),
                        Reply::json(listing_body({{"a.txt", "a.txt", sha("A")}})));
  // While the batch runs, a non-empty folder takes the place of the walked file.
  launcher.server.handle(std::string(kFilesPrefix) + "a.txt",
                         [&](const tarnwick::testing::Request&) {
                           // The file has to go first, as a folder can't be created under a name
                           // that is still taken.
                           fs::remove(profile / "junk.txt");
                           // The file inside is what makes the later removal fail, since an empty
                           // folder could be removed like a file.
                           write_files(profile, {{"junk.txt/inner", "I"}});
                           // These bytes match the listed digest, so the download succeeds and the
                           // error can come from the removal alone.
                           return Reply::ok("A");
                         });
  auto result = sync_with(launcher, *client, profile);
  ASSERT_FALSE(result);
  // A failed removal is of the kind IO, unlike the failed downloads in the table, which are of the
  // kind Launcher.
  EXPECT_EQ(result.error().kind(), AppError::Kind::IO);
  // 39 is the number Linux gives to ENOTEMPTY. The path in brackets tells which entry could not be
  // removed.
  EXPECT_EQ(result.error().display(),
            "Directory not empty (os error 39) (" + (profile / "junk.txt").string() + ")");
}

}  // namespace
}  // namespace vv
