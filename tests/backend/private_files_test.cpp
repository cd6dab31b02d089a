// The data folder and the files in it are for their owner only; without HOME the account's home
// from the user database is used.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "lib/base/identity.hpp"
#include "lib/base/log_file.hpp"
#include "lib/base/private_files.hpp"
#include "lib/plugins/platform_plugins.hpp"
#include "lib/plugins/store/store_plugin.hpp"
#include "plugin_test_app.hpp"
#include "support/samples.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using plugin_testing::call;
using plugin_testing::RecordingApp;

// Uses lstat, so a link is reported itself and not its target. The mask drops the file type:
// 0100600 gives 0600. A path that cannot be looked up gives 0, which matches no mode expected
// here.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The mode is set after writing because the umask would cut it at creation: with 022 a new file
// cannot get the group write bit of 0664, while chmod ignores the umask.
void write(const fs::path& path, const std::string& text, unsigned mode) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
  ::chmod(path.c_str(), mode);
}

std::string read(const fs::path& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The usual umask of a desktop session, which leaves new files readable by everyone.
class PrivateFilesTest : public ::testing::Test {
 protected:
  // umask returns the mask it replaces. It belongs to the whole process, so TearDown must put it
  // back for the tests that follow.
  void SetUp() override { saved_umask_ = ::umask(022); }
  void TearDown() override { ::umask(saved_umask_); }

  tarnwick::testing::TempDir dir_;
  RecordingApp app_;

 private:
  mode_t saved_umask_ = 0;
};

TEST_F(PrivateFilesTest, TheDataFolderIsMadeForItsOwnerOnly) {
  // None of the three levels exists yet, so the missing parents have to be made too.
  const fs::path fresh = dir_.path() / "fresh" / "share" / "app";
  ASSERT_TRUE(make_private_folder(fresh));
  EXPECT_EQ(mode_of(fresh), 0700u);

  // A folder left open by an earlier version: closed, and what it holds closed with it.
  const fs::path open = dir_.path() / "open";
  write(open / "storage.json", "{}", 0644);
  write(open / "logs" / "VovivereVU.log", "records\n", 0664);
  // Lies two folders below the top, so closing only the direct entries would not be enough.
  write(open / "webview" / "localstorage" / "page.sqlite", "rows", 0644);
  ::chmod((open / "logs").c_str(), 0755);
  ::chmod(open.c_str(), 0777);
  ASSERT_TRUE(make_private_folder(open));
  EXPECT_EQ(mode_of(open), 0700u);
  EXPECT_EQ(mode_of(open / "storage.json"), 0600u);
  EXPECT_EQ(mode_of(open / "logs"), 0700u);
  EXPECT_EQ(mode_of(open / "logs" / "VovivereVU.log"), 0600u);
  EXPECT_EQ(mode_of(open / "webview" / "localstorage" / "page.sqlite"), 0600u);
  // Only the modes may change, not the content.
  EXPECT_EQ(read(open / "storage.json"), "{}");
}

TEST_F(PrivateFilesTest, AFolderThatIsNotTheUsersOwnIsRefused) {
  const fs::path file = dir_.path() / "a-file";
  write(file, "x", 0600);
  auto refused = make_private_folder(file);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), file.string() + " is not a folder");

  // The skip returns from the test, so it stands after the part that any user can run.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  const fs::path other = dir_.path() / "other";
  fs::create_directories(other);
  ::chmod(other.c_str(), 0777);
  // Any id other than that of the running root user would do.
  ASSERT_EQ(::chown(other.c_str(), 65534, 65534), 0);
  refused = make_private_folder(other);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), other.string() + " belongs to another user");
  // Root could have changed the mode, so finding 0777 shows that the refusal did not touch the
  // folder.
  EXPECT_EQ(mode_of(other), 0777u) << "a refused folder is left as it is";
}

TEST_F(PrivateFilesTest, TheLogFileIsItsOwnersOnly) {
  const fs::path fresh = dir_.path() / "logs" / "fresh.log";
  fs::create_directories(fresh.parent_path());
  // With the umask of 022 a file created in the ordinary way would be 0644, so 0600 has to come
  // from the sink itself.
  auto sink = log::open_file_sink(fresh);
  ASSERT_TRUE(sink) << sink.error();
  EXPECT_EQ(mode_of(fresh), 0600u);

  // A log that already exists keeps its old mode when merely opened, so it needs to be closed to
  // others explicitly.
  const fs::path earlier = dir_.path() / "logs" / "earlier.log";
  write(earlier, "an earlier record\n", 0644);
  sink = log::open_file_sink(earlier);
  ASSERT_TRUE(sink) << sink.error();
  EXPECT_EQ(mode_of(earlier), 0600u);
  EXPECT_EQ(read(earlier), "an earlier record\n") << "the log is appended to";
}

TEST_F(PrivateFilesTest, TheStoreIsSavedForItsOwnerOnly) {
  // earlier.json is there with an open mode and storage.json is not, so the loop covers both
  // replacing a file and making a new one.
  write(dir_.path() / "earlier.json", R"({"user": null})", 0644);
  const Plugin store = make_store_plugin(dir_.path());
  for (const std::string name : {"storage.json", "earlier.json"}) {
    SCOPED_TRACE(name);
    // Without automatic saving, the file is written by the explicit save below. The rid in the
    // answer names the loaded store in the calls that follow.
    const auto loaded = call(store, "load", Json{{"path", name}, {"autoSave", false}}, app_);
    ASSERT_TRUE(loaded) << loaded.error();
    const Json rid = (*loaded)["rid"];
    ASSERT_EQ(call(store, "set", Json{{"rid", rid}, {"key", "user"}, {"value", "a@b.c"}}, app_), Answer(Json()));
    ASSERT_EQ(call(store, "save", Json{{"rid", rid}}, app_), Answer(Json()));
    EXPECT_EQ(mode_of(dir_.path() / name), 0600u);
  }
}

// Sets an environment variable (or removes it) for the life of the object.
class EnvironmentValue {
 public:
  // A null value removes the variable, while "" sets it to an empty text. The old value is copied
  // first, since setenv may invalidate the pointer that getenv returned.
  EnvironmentValue(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvironmentValue() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Not copied, so the text must outlive the object; the callers pass literals.
  const char* name_;
  // Empty when the variable was not set, which the destructor must tell apart from a variable set
  // to "".
  std::optional<std::string> saved_;
};

TEST(AccountHome, WithoutHomeTheUserDatabaseNamesIt) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  // Holds the texts that `entry` points to, so it has to live until pw_dir is copied into the path
  // below.
  char buffer[4096];
  ASSERT_EQ(::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found), 0);
  // getpwuid_r also returns 0 when the user has no entry, and then sets the result to null.
  ASSERT_NE(found, nullptr);
  const fs::path account_home = entry.pw_dir;

  RecordingApp app;
  const Plugin path = make_path_plugin();
  const auto resolve = [&](const std::string& directory) {
    return call(path, "resolve_directory", Json{{"directory", directory}}, app);
  };
  struct Case {
    const char* home;
    const char* data_home;
  };
  // Unset, empty and relative values all count as no value: the home falls back to the account's
  // and the data folder to .local/share below it.
  const Case cases[] = {{nullptr, nullptr}, {"", ""}, {"relative/home", "relative/data"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("HOME=") + (c.home ? c.home : "(unset)"));
    // Both objects end with the round, so each case starts from the environment the test was run
    // in.
    EnvironmentValue home("HOME", c.home);
    EnvironmentValue data_home("XDG_DATA_HOME", c.data_home);
    EXPECT_EQ(app_data_dir(), account_home / ".local" / "share" / kIdentifier);
    EXPECT_EQ(resolve("home"), Answer(Json(account_home.string())));
    EXPECT_EQ(resolve("appData"), Answer(Json(app_data_dir().string())));
  }
}

}  // namespace
}  // namespace vv
