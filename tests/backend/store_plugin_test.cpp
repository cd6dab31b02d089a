/*
 * Drives the store plugin the way the page does: load opens a named file under one folder and
 * answers with an id, and the other commands work on that id. Changes live in memory until save,
 * automatic saving or shutdown writes them, so the tests compare both the answers and the bytes on
 * disk. Further tests cover paths and links leaving the folder, damaged or too deeply nested
 * files, many threads on one store, and processes killed while saving. Two tests go below the
 * plugin and use set_aside_damaged and StoreFile directly.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "lib/plugins/store/damaged_store.hpp"
#include "lib/plugins/store/store_file.hpp"
#include "lib/plugins/store/store_plugin.hpp"
#include "plugin_test_app.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using plugin_testing::call;
using plugin_testing::RecordingApp;

// Gives each test an empty folder on disk and an app to pass to the calls.
class StorePluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run side by side apart.
    folder_ = fs::temp_directory_path() / ("vv-store-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run that was killed may have left a folder with the same process id and name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Reads in binary mode to compare exact bytes. A file that is missing gives an empty string, so
  // tests for absence use fs::exists instead.
  std::string file_text(const fs::path& path) const {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  // Parsing throws on text that is not JSON, which fails the test.
  Json file_json(const std::string& name) const { return Json::parse(file_text(folder_ / name)); }

  fs::path folder_;
  RecordingApp app_;
};

TEST_F(StorePluginTest, GetSetAndTheOtherCommandsThenSave) {
  const Plugin store = make_store_plugin(folder_);
  const auto rid = call(store, "load", Json{{"path", "storage.json"}, {"autoSave", false}}, app_);
  ASSERT_TRUE(rid) << rid.error();
  const Json id = (*rid)["rid"];
  EXPECT_EQ((*rid)["setAside"], nullptr);
  // The exists flag separates a missing key from a key whose stored value is null.
  EXPECT_EQ(call(store, "get", Json{{"rid", id}, {"key", "user"}}, app_), Answer(Json{{"exists", false}, {"value", nullptr}}));
  const Json user = Json::parse(R"({"all": [{"email": "a@b.c", "username": "Ann"}], "current": null})");
  EXPECT_EQ(call(store, "set", Json{{"rid", id}, {"key", "user"}, {"value", user}}, app_), Answer(Json()));
  EXPECT_EQ(call(store, "set", Json{{"rid", id}, {"key", "options"}, {"value", {{"ram", 4}}}}, app_), Answer(Json()));
  EXPECT_EQ(call(store, "get", Json{{"rid", id}, {"key", "user"}}, app_), Answer(Json{{"exists", true}, {"value", user}}));
  EXPECT_EQ(call(store, "has", Json{{"rid", id}, {"key", "options"}}, app_), Answer(Json(true)));
  // Keys come back in the order they were set; sorted by name, options would stand first.
  EXPECT_EQ(call(store, "keys", Json{{"rid", id}}, app_), Answer(Json{"user", "options"}));
  EXPECT_EQ(call(store, "length", Json{{"rid", id}}, app_), Answer(Json(2)));
  // The arrays are spelled out because a braced list of pairs that start with a string would
  // become a JSON object.
  EXPECT_EQ(call(store, "entries", Json{{"rid", id}}, app_),
            Answer(Json::array({Json::array({"user", user}), Json::array({"options", {{"ram", 4}}})})));
  EXPECT_FALSE(fs::exists(folder_ / "storage.json"));  // without automatic saving, only on save
  EXPECT_EQ(call(store, "save", Json{{"rid", id}}, app_), Answer(Json()));
  // The extra parentheses are for the macro: braces alone do not keep the preprocessor from
  // splitting at their commas.
  EXPECT_EQ(file_json("storage.json"), (Json{{"user", user}, {"options", {{"ram", 4}}}}));

  EXPECT_EQ(call(store, "delete", Json{{"rid", id}, {"key", "options"}}, app_), Answer(Json(true)));
  // Deleting a key that is already gone is not an error; the answer is just false.
  EXPECT_EQ(call(store, "delete", Json{{"rid", id}, {"key", "options"}}, app_), Answer(Json(false)));
  // The deletion was never saved, so reading the file again brings options back.
  EXPECT_EQ(call(store, "reload", Json{{"rid", id}}, app_), Answer(Json()));  // back to the file's content
  EXPECT_EQ(call(store, "has", Json{{"rid", id}, {"key", "options"}}, app_), Answer(Json(true)));
  EXPECT_EQ(call(store, "clear", Json{{"rid", id}}, app_), Answer(Json()));
  EXPECT_EQ(call(store, "length", Json{{"rid", id}}, app_), Answer(Json(0)));
  // The same file again is the same store; an unknown id is refused.
  EXPECT_EQ(call(store, "load", Json{{"path", "storage.json"}}, app_), Answer(Json{{"rid", id}, {"setAside", nullptr}}));
  EXPECT_EQ(call(store, "get_store", Json{{"path", "storage.json"}}, app_), Answer(id));
  // get_store only looks among the open stores: a name not loaded yet answers null and opens
  // nothing.
  EXPECT_EQ(call(store, "get_store", Json{{"path", "other.json"}}, app_), Answer(Json()));
  EXPECT_EQ(call(store, "keys", Json{{"rid", 999}}, app_), reject("store not found: 999"));
}

TEST_F(StorePluginTest, AutomaticSavingWritesTheFileAndALaterLoadReadsIt) {
  {
    const Plugin store = make_store_plugin(folder_);
    const Json id = (*call(store, "load", Json{{"path", "storage.json"}, {"autoSave", true}}, app_))["rid"];
    // 21 quick changes; only the value of the last one, 20, has to reach the file.
    for (int i = 0; i <= 20; ++i) call(store, "set", Json{{"rid", id}, {"key", "options"}, {"value", {{"ram", i}}}}, app_);
    // Written by itself, shortly after the last change.
    const Json expected{{"options", {{"ram", 20}}}};
    const auto written = [&] {
      // Parses without exceptions, so a file that is not readable as JSON yet just compares
      // unequal and the wait goes on.
      return fs::exists(folder_ / "storage.json") &&
             Json::parse(file_text(folder_ / "storage.json"), nullptr, false) == expected;
    };
    // Polls for at most 250 times 20 ms, about five seconds, and stops as soon as the content is
    // right.
    for (int wait = 0; wait < 250 && !written(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(file_json("storage.json"), expected);
    call(store, "set", Json{{"rid", id}, {"key", "last"}, {"value", true}}, app_);
    // Checked without any wait: the file must be complete when shutdown returns.
    store.shutdown();  // writes the change that is still pending
    EXPECT_EQ(file_json("storage.json"), (Json{{"options", {{"ram", 20}}}, {"last", true}}));
  }
  // A new plugin has no open stores, so the value has to come from the file.
  const Plugin again = make_store_plugin(folder_);
  const Json id = (*call(again, "load", Json{{"path", "storage.json"}}, app_))["rid"];
  EXPECT_EQ(call(again, "get", Json{{"rid", id}, {"key", "options"}}, app_),
            Answer(Json{{"exists", true}, {"value", {{"ram", 20}}}}));
}

TEST_F(StorePluginTest, StoreNamesStayInsideTheFolder) {
  const Plugin store = make_store_plugin(folder_);
  // a/../../b.json enters one folder and climbs two, ending outside; "." and sub/.. stay inside
  // but name the store folder itself, not a file in it.
  for (const std::string name : {"../storage.json", "/tmp/storage.json", "a/../../b.json", "", ".", "sub/.."}) {
    EXPECT_EQ(call(store, "load", Json{{"path", name}}, app_), reject("store path not allowed: " + name)) << name;
  }
  // A subfolder that does not exist yet is allowed; by the end of the save it is there with the
  // file in it.
  const auto nested = call(store, "load", Json{{"path", "sub/settings.json"}, {"autoSave", false}}, app_);
  ASSERT_TRUE(nested);
  call(store, "set", Json{{"rid", (*nested)["rid"]}, {"key", "k"}, {"value", 1}}, app_);
  EXPECT_EQ(call(store, "save", Json{{"rid", (*nested)["rid"]}}, app_), Answer(Json()));
  EXPECT_EQ(file_json("sub/settings.json"), (Json{{"k", 1}}));
}

// Links inside the folder are followed only while they stay inside it: nothing is read or
// written outside, also when a folder on the way becomes a link after the store was opened.
TEST_F(StorePluginTest, LinksLeadingOutOfTheFolderAreNotFollowed) {
  // Lies beside the test folder, so TearDown does not remove it; the test clears it at its start
  // and end.
  const fs::path outside = folder_.string() + "-outside";
  fs::remove_all(outside);
  fs::create_directories(outside);
  std::ofstream(outside / "x.json") << "{\"secret\": 1}";
  fs::create_directories(folder_ / "inner");
  fs::create_directory_symlink(outside, folder_ / "out");
  fs::create_symlink(outside / "x.json", folder_ / "out-file.json");
  fs::create_directory_symlink(folder_ / "inner", folder_ / "alias");
  const Plugin store = make_store_plugin(folder_);
  // The names cover a file that exists outside, new files there, a link to a single file, and a
  // detour through the harmless alias that still ends in out.
  for (const std::string name : {"out/x.json", "out/new.json", "out/sub/new.json", "out-file.json", "alias/../out/x.json"})
    EXPECT_EQ(call(store, "load", Json{{"path", name}}, app_), reject("store path not allowed: " + name)) << name;

  // A link that stays inside is the folder it leads to.
  const auto aliased = call(store, "load", Json{{"path", "alias/settings.json"}, {"autoSave", false}}, app_);
  ASSERT_TRUE(aliased) << aliased.error();
  // The whole answer is equal, id included: both names lead to one open store, not two that
  // overwrite each other.
  EXPECT_EQ(call(store, "load", Json{{"path", "inner/settings.json"}}, app_), aliased);
  call(store, "set", Json{{"rid", (*aliased)["rid"]}, {"key", "k"}, {"value", 1}}, app_);
  EXPECT_EQ(call(store, "save", Json{{"rid", (*aliased)["rid"]}}, app_), Answer(Json()));
  EXPECT_EQ(file_json("inner/settings.json"), (Json{{"k", 1}}));

  // The folder of an open store turned into a link leading out: its saves are refused.
  const auto nested = call(store, "load", Json{{"path", "sub/deeper/settings.json"}, {"autoSave", false}}, app_);
  ASSERT_TRUE(nested) << nested.error();
  // This succeeds only because load left the missing folder sub uncreated; otherwise the name
  // would be taken and the call would throw.
  fs::create_directory_symlink(outside, folder_ / "sub");
  // Automatic saving is off, so the change stays in memory and the save below is the first write
  // to meet the link.
  call(store, "set", Json{{"rid", (*nested)["rid"]}, {"key", "k"}, {"value", 2}}, app_);
  EXPECT_EQ(call(store, "save", Json{{"rid", (*nested)["rid"]}}, app_),
            reject("failed to save the store file " + (folder_ / "sub/deeper/settings.json").string() +
                   ": its path leads out of the store folder"));
  // Shutdown may write pending changes, so it comes before the checks that nothing appeared
  // outside.
  store.shutdown();
  EXPECT_FALSE(fs::exists(outside / "deeper"));
  EXPECT_FALSE(fs::exists(outside / "new.json"));
  EXPECT_EQ(file_text(outside / "x.json"), "{\"secret\": 1}");
  fs::remove_all(outside);
}

// A store that cannot be opened at all fails the load with the file and the reason, and is
// left where it is.
TEST_F(StorePluginTest, AFolderIsNotAStoreFile) {
  fs::create_directories(folder_ / "storage.json");
  const Plugin store = make_store_plugin(folder_);
  const auto loaded = call(store, "load", Json{{"path", "storage.json"}}, app_);
  EXPECT_EQ(loaded, reject("failed to read the store file " + (folder_ / "storage.json").string() + ": Is a directory"));
  EXPECT_TRUE(fs::is_directory(folder_ / "storage.json"));
  // One entry means that nothing was set aside and no temporary file was left next to the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// A store file holding the key "deep" with `arrays` arrays nested in each other: one level more
// with its own object.
std::string nested_file(int arrays) {
  // nested_file(2) gives {"deep": [[]]}, which is three levels: the object and two arrays.
  return R"({"deep": )" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

// A store file damaged from outside is moved aside with its bytes, the store starts empty, and
// the load that did it says where the file went; later loads say nothing more.
TEST_F(StorePluginTest, ADamagedFileIsSetAsideAndTheStoreStartsEmpty) {
  // The array and null are valid JSON but not objects, so they count as damaged too. The string
  // type keeps the NUL bytes, where a C string would end at the first one.
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut in half", R"({"user": {"all": [{"email": "a@b.c", "usern)"},
      {"not JSON", "user = alice\n"},
      {"NUL bytes", std::string(4096, '\0')},
      {"an array", R"([{"user": 1}])"},
      {"null", "null"},
      {"not UTF-8", "{\"user\": \"\xff\xfe\"}"},
      {"nested 513 levels", nested_file(512)},
      {"nested 200,000 levels", nested_file(200'000)},
  };
  const fs::path path = folder_ / "storage.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty folder, so files set aside by the case before cannot be
    // mistaken for this one's.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::ofstream(path, std::ios::binary) << c.bytes;
    // A new plugin for each case, because one that already has the store open would answer with
    // that store instead of reading the file.
    const Plugin store = make_store_plugin(folder_);
    const Answer loaded = call(store, "load", Json{{"path", "storage.json"}, {"autoSave", false}}, app_);
    ASSERT_TRUE(loaded) << loaded.error();
    // The load still succeeds; the path in setAside is the only sign that a file was moved.
    ASSERT_TRUE((*loaded)["setAside"].is_string());
    const fs::path aside = (*loaded)["setAside"].get<std::string>();
    EXPECT_EQ(aside.parent_path(), folder_);
    EXPECT_TRUE(aside.filename().string().starts_with("storage.json.damaged-")) << aside;
    EXPECT_EQ(file_text(aside), c.bytes);
    EXPECT_FALSE(fs::exists(path));
    const Json id = (*loaded)["rid"];
    EXPECT_EQ(call(store, "length", Json{{"rid", id}}, app_), Answer(Json(0)));
    // The store is open by now, so the same id comes back and setAside is null.
    EXPECT_EQ(call(store, "load", Json{{"path", "storage.json"}}, app_), Answer(Json{{"rid", id}, {"setAside", nullptr}}));
    call(store, "set", Json{{"rid", id}, {"key", "user"}, {"value", {{"all", Json::array()}}}}, app_);
    EXPECT_EQ(call(store, "save", Json{{"rid", id}}, app_), Answer(Json()));
    EXPECT_EQ(file_json("storage.json"), (Json{{"user", {{"all", Json::array()}}}}));
    // Checked once more after the save, which must write a new storage.json and leave the moved
    // file alone.
    EXPECT_EQ(file_text(aside), c.bytes);
  }
}

// Files set aside before are never replaced, also within one second.
TEST_F(StorePluginTest, ASetAsideFileIsNeverReplaced) {
  const fs::path path = folder_ / "storage.json";
  // The time is passed in, so the names are predictable: 7 March 2025, 09:05:03 becomes
  // 20250307T090503Z, with zeros filled in.
  const auto when = std::chrono::sys_days{std::chrono::year{2025} / 3 / 7} + std::chrono::hours(9) +
                    std::chrono::minutes(5) + std::chrono::seconds(3);
  std::vector<fs::path> moved;
  // Each round writes a new file at the path the round before moved away, all with the same time
  // stamp.
  for (const std::string bytes : {"first", "second", "third"}) {
    std::ofstream(path) << bytes;
    auto aside = set_aside_damaged(path, when);
    ASSERT_TRUE(aside) << aside.error();
    moved.push_back(*aside);
  }
  const std::string base = (folder_ / "storage.json.damaged-20250307T090503Z").string();
  // The first file takes the plain name and the numbering starts at -2 for the second.
  EXPECT_EQ(moved, (std::vector<fs::path>{base, base + "-2", base + "-3"}));
  EXPECT_EQ(file_text(moved[0]), "first");
  EXPECT_EQ(file_text(moved[1]), "second");
  EXPECT_EQ(file_text(moved[2]), "third");
  EXPECT_FALSE(fs::exists(path));
}

// Page calls arrive on threads of their own: many at once on one store, saving by itself and on
// demand, all answered, and the file ends with what the store holds.
TEST_F(StorePluginTest, ConcurrentCallsOnOneStore) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string name = "concurrent-" + std::to_string(round) + ".json";
    const Plugin store = make_store_plugin(folder_);
    // Even rounds save by themselves and odd rounds only on the explicit save calls, so both ways
    // of writing meet the other commands.
    const Json id = (*call(store, "load", Json{{"path", name}, {"autoSave", round % 2 == 0}}, app_))["rid"];
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // 16 threads with 60 calls each make 960 calls a round on the same store.
    for (int t = 0; t < 16; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 60; ++i) {
          // 7 keys and 8 command slots share no factor, so the pairs repeat only after 56 steps,
          // and the 60 steps of each thread meet every pair. Slots 5 to 7 all set, which keeps the
          // store from running empty.
          const Json key = "key" + std::to_string((t + i) % 7);
          Answer answer;
          switch ((t + i) % 8) {
            case 0: answer = call(store, "delete", Json{{"rid", id}, {"key", key}}, app_); break;
            case 1: answer = call(store, "save", Json{{"rid", id}}, app_); break;
            case 2: answer = call(store, "load", Json{{"path", name}}, app_); break;
            case 3: answer = call(store, "entries", Json{{"rid", id}}, app_); break;
            case 4: answer = call(store, "get", Json{{"rid", id}, {"key", key}}, app_); break;
            default:
              answer = call(store, "set", Json{{"rid", id}, {"key", key}, {"value", {{"t", t}, {"i", i}}}}, app_);
          }
          // Counts refused calls only: a delete that finds no key answers false, which is still an
          // answer.
          if (!answer) ++failures;
        }
      });
    }
    // All threads must be done before the entries are read, or the store could change between that
    // read and the save.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    const Answer entries = call(store, "entries", Json{{"rid", id}}, app_);
    ASSERT_TRUE(entries);
    // Odd rounds do not save by themselves, so the final state needs this explicit save before the
    // file is compared.
    ASSERT_TRUE(call(store, "save", Json{{"rid", id}}, app_));
    Json expected = Json::object();
    for (const Json& entry : *entries) expected[entry[0].get<std::string>()] = entry[1];
    EXPECT_EQ(file_json(name), expected);
  }
}

// Reloading an open store from a file damaged meanwhile is refused and keeps the file.
TEST_F(StorePluginTest, AReloadOfADamagedFileIsRefusedAndLeavesItAsItIs) {
  const Plugin store = make_store_plugin(folder_);
  const Json id = (*call(store, "load", Json{{"path", "storage.json"}, {"autoSave", false}}, app_))["rid"];
  // Written behind the back of the open store, which was loaded while no file existed.
  std::ofstream(folder_ / "storage.json") << "{\"user\": [1, 2";
  // Unlike a load, a reload does not move the damaged file aside; it reports it and changes
  // nothing on disk.
  EXPECT_EQ(call(store, "reload", Json{{"rid", id}}, app_),
            reject("the store file " + (folder_ / "storage.json").string() + " does not hold a JSON object"));
  EXPECT_EQ(file_text(folder_ / "storage.json"), "{\"user\": [1, 2");
}

// Values of the depth limit are read, kept and written; a file nested deeper is not read, and a
// reload of one is refused and leaves it as it is.
TEST_F(StorePluginTest, TheDepthLimitIsReadAndNoLevelMore) {
  const fs::path path = folder_ / "storage.json";
  // 511 arrays and the object around them are exactly the 512 levels allowed.
  std::ofstream(path, std::ios::binary) << nested_file(511);
  const Plugin store = make_store_plugin(folder_);
  const Answer loaded = call(store, "load", Json{{"path", "storage.json"}, {"autoSave", false}}, app_);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ((*loaded)["setAside"], nullptr);
  const Json id = (*loaded)["rid"];
  const Answer got = call(store, "get", Json{{"rid", id}, {"key", "deep"}}, app_);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ((*got)["value"].dump(), std::string(511, '[') + std::string(511, ']'));
  call(store, "set", Json{{"rid", id}, {"key", "other"}, {"value", 1}}, app_);
  EXPECT_EQ(call(store, "save", Json{{"rid", id}}, app_), Answer(Json()));
  // The saved text has no space after the colon, while nested_file writes one, so the file really
  // was written anew at full depth.
  EXPECT_EQ(file_text(path), R"({"deep":)" + std::string(511, '[') + std::string(511, ']') + R"(,"other":1})");

  // 512 arrays are one level too many; 200,000 would be a heavy load for a reader that recurses
  // once per level.
  for (const int arrays : {512, 200'000}) {
    SCOPED_TRACE(arrays);
    std::ofstream(path, std::ios::binary) << nested_file(arrays);
    EXPECT_EQ(call(store, "reload", Json{{"rid", id}}, app_),
              reject("the store file " + path.string() + " is nested deeper than 512 levels"));
    EXPECT_EQ(file_text(path), nested_file(arrays));
  }
}

// A process killed in the middle of its saves leaves the old or the new content, never a part.
TEST_F(StorePluginTest, AnInterruptedSaveLeavesACompleteFile) {
  const fs::path path = folder_ / "storage.json";
  // The two values differ in letter and length, so a mixture or a cut piece equals neither.
  const std::string big_a(200'000, 'a');
  const std::string big_b(300'000, 'b');
  {
    auto first = StoreFile::open(path, false);
    ASSERT_TRUE(first);
    (*first)->set("value", big_a);
    ASSERT_TRUE((*first)->save());
  }
  // The parent's waits grow from 15 ms to 64 ms, so the kills fall at different points of a save.
  for (int round = 0; round < 8; ++round) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // The child must never return into the test, where it would go on as a second test run and
    // clear the shared folder. It saves in turn until it is killed, or leaves by _exit if the file
    // does not open.
    if (child == 0) {
      auto store = StoreFile::open(path, false);
      if (!store) _exit(2);
      for (int i = 0;; ++i) {
        (*store)->set("value", i % 2 ? big_a : big_b);
        (void)(*store)->save();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15 + round * 7));
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is gone, so no write can still change the file while it is read.
    waitpid(child, &status, 0);
    // A torn file gives a discarded value instead of an exception, and the object check then fails
    // with the round's number.
    const Json content = Json::parse(file_text(path), nullptr, false);
    ASSERT_TRUE(content.is_object()) << "round " << round;
    // A missing key gives the empty default, which equals neither big value and so fails below.
    const std::string value = content.value("value", "");
    EXPECT_TRUE(value == big_a || value == big_b) << "round " << round << ": " << value.size() << " bytes";
  }
  // The temporary files of killed writes do not count as stores; the file still loads, and its
  // next save removes them, with one left by an earlier run.
  std::ofstream(folder_ / ".storage.json.tmp-0123456789abcdef") << "{\"value\": \"cut";
  auto later = StoreFile::open(path, false);
  ASSERT_TRUE(later);
  (*later)->set("value", "saved");
  ASSERT_TRUE((*later)->save());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
  // The list must hold the store alone, so any temporary file that survived the save would fail
  // here.
  EXPECT_EQ(names, std::vector<std::string>{"storage.json"});
}

}  // namespace
}  // namespace vv
