#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "lib/permissions/permission_table.hpp"
#include "lib/plugins/base64.hpp"
#include "lib/plugins/dialog/dialog_plugin.hpp"
#include "lib/plugins/opener/opener_plugin.hpp"
#include "plugin_test_app.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using plugin_testing::call;
using plugin_testing::RecordingApp;

TEST(PickedFiles, OnlyPathsTheDialogReturnedCanBeRead) {
  const fs::path folder = fs::temp_directory_path() / ("vv-picked-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "sub");
  // The length is given because the content has a zero byte in it: without the 13 the string would
  // end after the first 8 bytes.
  std::ofstream(folder / "skin.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0data", 13);
  std::ofstream(folder / "other.png") << "other";
  fs::create_symlink(folder / "skin.png", folder / "link-to-skin.png");
  fs::create_symlink(folder / "other.png", folder / "link-to-other.png");

  auto picked = std::make_shared<PickedFiles>();
  picked->admit(folder / "skin.png");  // as the open dialog does
  const Plugin files = make_fs_plugin(picked);
  RecordingApp app;
  // The path is sent as spelled, and a refusal repeats that spelling rather than the file it leads
  // to.
  const auto read = [&](const fs::path& path) { return call(files, "read_file", Json{{"path", path.string()}}, app); };

  const Answer bytes = read(folder / "skin.png");
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(base64_decode(bytes->get<std::string>()), std::string("\x89PNG\r\n\x1a\n\0data", 13));
  // The same file by another spelling or through a link is the picked file.
  EXPECT_TRUE(read(folder / "sub" / ".." / "skin.png"));
  EXPECT_TRUE(read(folder / "link-to-skin.png"));
  // A missing file and an existing one that was not picked get the same text, so the answer does
  // not tell the page which paths exist. The bare "skin.png" is relative to the working directory,
  // not to the folder of the picked file.
  for (const fs::path& path : {folder / "other.png", folder / "link-to-other.png", fs::path("/etc/passwd"),
                               folder / "sub", fs::path("skin.png"), folder / "missing.png"}) {
    EXPECT_EQ(read(path), reject("forbidden path: " + path.string())) << path;
  }
  // A picked file that the user later turns into a link to another file is read where it leads
  // now only when that is a picked file too.
  fs::remove(folder / "skin.png");
  fs::create_symlink(folder / "other.png", folder / "skin.png");
  // The spelling is exactly the one admitted above, so comparing path texts alone would hand out
  // other.png.
  EXPECT_EQ(read(folder / "skin.png"), reject("forbidden path: " + (folder / "skin.png").string()));
  fs::remove_all(folder);
}

// Whatever the user picked, reading it answers with a text of the plugin's own, at once.
TEST(PickedFiles, OnlyRegularFilesAreRead) {
  const fs::path folder = fs::temp_directory_path() / ("vv-picked-kinds-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "skins");
  // A plain open of a pipe for reading waits until a writer comes, and none does here; a plugin
  // that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_directory_symlink(folder / "skins", folder / "link-to-skins");
  auto picked = std::make_shared<PickedFiles>();
  const Plugin files = make_fs_plugin(picked);
  RecordingApp app;
  const struct {
    fs::path path;
    std::string refusal;
  } cases[] = {
      {folder / "skins", "cannot read a folder as a file: " + (folder / "skins").string()},
      {folder / "link-to-skins", "cannot read a folder as a file: " + (folder / "link-to-skins").string()},
      {folder / "pipe", "not a regular file: " + (folder / "pipe").string()},
  };
  for (const auto& c : cases) {
    // Admitting the path first takes the read past the picked check, so the refusal comes from the
    // kind of file. An unpicked folder gets "forbidden path" instead, as in the test above.
    picked->admit(c.path);
    EXPECT_EQ(call(files, "read_file", Json{{"path", c.path.string()}}, app), reject(c.refusal)) << c.path;
  }
  fs::remove_all(folder);
}

// The page names a link that another program keeps turning between the picked file and another
// one: what is read is the picked file or nothing, never the other file.
TEST(PickedFiles, TheFileReadIsTheFileChecked) {
  const fs::path folder = fs::temp_directory_path() / ("vv-picked-swap-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "skin.png") << "picked";
  std::ofstream(folder / "other.png") << "other";
  fs::create_symlink(folder / "skin.png", folder / "link.png");
  auto picked = std::make_shared<PickedFiles>();
  picked->admit(folder / "skin.png");
  const Plugin files = make_fs_plugin(picked);
  RecordingApp app;

  // Atomic because the main thread writes it while the swapper reads it.
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    // Each turn is one rename, so the link always exists.
    for (bool to_other = true; !done; to_other = !to_other) {
      const fs::path next = folder / (to_other ? "next-other" : "next-skin");
      // The overloads with an error code do not throw on a failed call; an exception that left the
      // thread would end the whole program.
      std::error_code ignored;
      fs::create_symlink(folder / (to_other ? "other.png" : "skin.png"), next, ignored);
      fs::rename(next, folder / "link.png", ignored);
    }
  });
  int picked_reads = 0;
  int other_reads = 0;
  // Many rounds give the swap a chance to fall between the check and the read; a plugin that
  // checked the path and then opened it anew could return "other". The loop uses only EXPECT,
  // since an ASSERT would leave the function while the thread is still joinable, which ends the
  // program.
  for (int i = 0; i < 4000; ++i) {
    const Answer answer = call(files, "read_file", Json{{"path", (folder / "link.png").string()}}, app);
    if (!answer) {
      EXPECT_EQ(answer, reject("forbidden path: " + (folder / "link.png").string()));
      continue;
    }
    // An answer that does not decode becomes an empty text and counts as a wrong read.
    const std::string bytes = base64_decode(answer->get<std::string>()).value_or("");
    (bytes == "picked" ? picked_reads : other_reads)++;
  }
  // Must come before the join, which would otherwise wait forever.
  done = true;
  swapper.join();
  EXPECT_EQ(other_reads, 0);
  // Without this, a plugin that refused every read would pass.
  EXPECT_GT(picked_reads, 0);
  fs::remove_all(folder);
}

// A picked file over the limit is refused from its size, without being read (the files here
// are sparse: reading one whole would take its size in memory).
TEST(PickedFiles, AFileOverTheLimitIsRefused) {
  const fs::path folder = fs::temp_directory_path() / ("vv-picked-size-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  auto picked = std::make_shared<PickedFiles>();
  const Plugin files = make_fs_plugin(picked);
  RecordingApp app;
  // The limit itself is still allowed and one byte more is not. The last size is 64 GiB, computed
  // in 64 bits because it does not fit an int.
  const struct {
    std::string name;
    std::uint64_t size;
    bool read;
  } cases[] = {
      {"at-the-limit.png", kMaxReadFileBytes, true},
      {"one-byte-over.png", kMaxReadFileBytes + 1, false},
      {"huge.png", std::uint64_t{64} << 30, false},
  };
  for (const auto& c : cases) {
    const fs::path path = folder / c.name;
    std::ofstream(path).close();
    fs::resize_file(path, c.size);
    picked->admit(path);
    const Answer answer = call(files, "read_file", Json{{"path", path.string()}}, app);
    if (c.read) {
      ASSERT_TRUE(answer) << c.name << ": " << answer.error();
      EXPECT_EQ(base64_decode(answer->get<std::string>()).value_or("").size(), c.size) << c.name;
    } else {
      // The number is written out, so this text must change with kMaxReadFileBytes: 4194304 is 4 *
      // 1024 * 1024.
      EXPECT_EQ(answer, reject("file too large: " + path.string() + " is over the limit of 4194304 bytes")) << c.name;
    }
  }
  fs::remove_all(folder);
}

// A letter becomes a pair in brackets, a digit has no case and stays as it is, and "*" is passed
// on without the "*." in front.
TEST(PickedFiles, FilterPatternsIgnoreLetterCase) {
  EXPECT_EQ(extension_pattern("png"), "*.[pP][nN][gG]");
  EXPECT_EQ(extension_pattern("jpeg"), "*.[jJ][pP][eE][gG]");
  EXPECT_EQ(extension_pattern("7z"), "*.7[zZ]");
  EXPECT_EQ(extension_pattern("*"), "*");
}

TEST(Opener, OnlyTheScopesSchemesAreOpened) {
  const auto table = read_permission_table(permission_table_json(), compiled_settings());
  ASSERT_TRUE(table);
  const auto admission = check_command(*table, "opener.open_url", plugin_testing::main_origin());
  ASSERT_TRUE(admission);
  const Plugin opener = make_opener_plugin();
  RecordingApp app;
  // The last address has an allowed scheme but ends in a line break: a matching scheme alone does
  // not get it opened.
  for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://files.example/x", "/etc/passwd",
                                "smb://share/x", "https://x.example/\n"}) {
    EXPECT_EQ(call(opener, "open_url", Json{{"url", url}}, app, admission->allow, admission->deny),
              reject("Not allowed to open url " + url))
        << url;
  }
  // A refusal must also leave the desktop untouched, not just answer with an error.
  EXPECT_TRUE(app.stand_in_desktop().opened().empty());
  for (const std::string url : {"mailto:contact@brinmoor.fr", "tel:+33100000000", "https://brinmoor.fr/news"})
    EXPECT_EQ(call(opener, "open_url", Json{{"url", url}}, app, admission->allow, admission->deny), Answer(Json())) << url;
  EXPECT_EQ(app.stand_in_desktop().opened(),
            (std::vector<std::string>{"mailto:contact@brinmoor.fr", "tel:+33100000000", "https://brinmoor.fr/news"}));
  // Without the global scope nothing is opened.
  EXPECT_EQ(call(opener, "open_url", Json{{"url", "https://brinmoor.fr/"}}, app),
            reject("Not allowed to open url https://brinmoor.fr/"));
  // Still the three from before, so the call without a scope opened nothing.
  EXPECT_EQ(app.stand_in_desktop().opened().size(), 3u);
}

}  // namespace
}  // namespace vv
