/*
 * Checks that a file is replaced whole or not at all, and that no temporary sibling outlives its
 * write. Each test works in its own temporary folder, provokes a success or a failure, then
 * compares the target's content and usually the complete list of names in the folder, so that a
 * stray file shows up. The later tests drive the streaming `TempSiblingFile` directly, then folder
 * creation.
 */
#include "util/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "support/samples.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// Sorted because directory iteration has no specified order, and the tests compare whole lists.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The stream is a temporary, so it is flushed and closed before the function returns and the
// content can be read at once.
void write(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// Lets writes past `limit` bytes fail with EFBIG instead of stopping the process, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    // Without this, crossing the limit would raise SIGXFSZ, whose default action ends the process.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit reduced = previous_;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process may raise
    // the soft one again in the destructor.
    reduced.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &reduced);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal handler, so no write can meet the low limit with the
    // default action in force.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = nullptr;
};

TEST(AtomicFileTest, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  const auto target = dir.path() / "doc.json";
  // The old content is longer than the new 7 bytes, so an overwrite in place without truncation
  // would leave a visible tail.
  write(target, std::string(1000, 'x'));

  ASSERT_TRUE(write_file_atomically(target, "{\"a\":1}"));
  EXPECT_EQ(testing::read_file(target), "{\"a\":1}");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.json"});

  ASSERT_TRUE(write_file_atomically(dir.path() / "empty", ""));
  EXPECT_EQ(testing::read_file(dir.path() / "empty"), "");
}

// What killed writes left in the folder goes; the file of a writer still at work stays.
TEST(AtomicFileTest, LeftoversOfKilledWritesGoButALiveWritersFileStays) {
  testing::TempDir dir;
  const auto target = dir.path() / "storage.json";
  write(dir.path() / ".storage.json.tmp-0123456789abcdef", "{\"cut");
  // A leftover of a different target: one write clears the folder of these too, not just those of
  // its own file.
  write(dir.path() / ".other.json.tmp-00aa", "{");
  auto live = TempSiblingFile::create(dir.path() / "other.json");
  ASSERT_TRUE(live);

  ASSERT_TRUE(write_file_atomically(target, "{}"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{live->temp_path().filename().string(), "storage.json"}));
  // The commit has to succeed after the cleanup, so the live file must still be usable as well as
  // listed.
  ASSERT_TRUE(live->commit());
}

TEST(AtomicFileTest, FailedWriteKeepsTheOldContent) {
  testing::TempDir dir;
  const auto target = dir.path() / "client.jar";
  write(target, "old content");
  {
    // 100,000 bytes against a limit of 4096 fails partway through the content. The limit applies
    // to the whole process, so the inner scope lifts it before the checks that follow.
    FileSizeLimit limit(4096);
    const auto written = write_file_atomically(target, std::string(100'000, 'n'));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), TarnwickError::Kind::IO);
    EXPECT_EQ(written.error().io_error()->code, std::make_error_code(std::errc::file_too_large));
  }
  EXPECT_EQ(testing::read_file(target), "old content");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"client.jar"});
}

TEST(AtomicFileTest, MissingFolderOrFolderInTheWayFailsWithIo) {
  testing::TempDir dir;
  // The parent folder is not created by the write; its absence is reported as the plain system
  // error.
  const auto missing = write_file_atomically(dir.path() / "absent" / "x", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "No such file or directory");

  // The inner folder makes the target a non-empty directory, and it must survive the failed
  // replacement untouched.
  fs::create_directories(dir.path() / "natives" / "inner");
  const auto onto_folder = write_file_atomically(dir.path() / "natives", "x");
  ASSERT_FALSE(onto_folder);
  EXPECT_EQ(onto_folder.error().kind(), TarnwickError::Kind::IO);
  EXPECT_TRUE(fs::is_directory(dir.path() / "natives" / "inner"));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"natives"});
}

TEST(TempSiblingFileTest, StreamedContentAppearsOnlyOnCommit) {
  testing::TempDir dir;
  const auto target = dir.path() / "asset";
  write(target, "previous");

  auto file = TempSiblingFile::create(target);
  ASSERT_TRUE(file) << file.error().debug();
  // The temporary file shares the target's folder, and so its file system, which a rename needs.
  EXPECT_EQ(file->temp_path().parent_path(), dir.path());
  ASSERT_TRUE(file->write("first "));
  ASSERT_TRUE(file->write("second"));
  // 6 bytes for "first " and 6 for "second"; the target still holds its old content at this point.
  EXPECT_EQ(file->bytes_written(), 12u);
  EXPECT_EQ(testing::read_file(target), "previous");

  ASSERT_TRUE(file->commit());
  EXPECT_EQ(testing::read_file(target), "first second");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"asset"});
  // A commit ends the object's use: later writes and a second commit fail instead of touching the
  // target.
  EXPECT_FALSE(file->write("late"));
  EXPECT_FALSE(file->commit());
}

TEST(TempSiblingFileTest, DroppedOrDiscardedFileLeavesTheTargetAlone) {
  testing::TempDir dir;
  const auto target = dir.path() / "lib.jar";
  write(target, "kept");
  {
    auto file = TempSiblingFile::create(target);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("partial"));
    // Both objects are destroyed at the end of this scope without a commit, and the partial file
    // must go with them.
    auto moved = std::move(*file);  // the moved-from file owns nothing any more
  }
  {
    auto file = TempSiblingFile::create(dir.path() / "new.jar");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("partial"));
    file->discard();
    // Discarding is final, so "new.jar" never appears in the listing below.
    EXPECT_FALSE(file->commit());
  }
  EXPECT_EQ(testing::read_file(target), "kept");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"lib.jar"});
}

TEST(TempSiblingFileTest, LongNamesStillGetATemporarySibling) {
  testing::TempDir dir;
  // A name of 250 characters fits the usual limit of 255 bytes, but adding a suffix like those of
  // the leftovers above would exceed it.
  const auto target = dir.path() / std::string(250, 'n');
  ASSERT_TRUE(write_file_atomically(target, "x"));
  EXPECT_EQ(testing::read_file(target), "x");
}

TEST(CreateFoldersTest, FileInTheWayFailsWithIo) {
  testing::TempDir dir;
  write(dir.path() / "file", "x");
  ASSERT_TRUE(create_folders(dir.path() / "a" / "b" / "c"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
  // A regular file stands where a parent folder is needed, so the call must report an error.
  const auto blocked = create_folders(dir.path() / "file" / "sub");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind(), TarnwickError::Kind::IO);
}

}  // namespace
}  // namespace tarnwick
