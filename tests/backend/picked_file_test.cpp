#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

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
  std::ofstream(folder / "skin.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0data", 13);
  std::ofstream(folder / "other.png") << "other";
  fs::create_symlink(folder / "skin.png", folder / "link-to-skin.png");
  fs::create_symlink(folder / "other.png", folder / "link-to-other.png");

  auto picked = std::make_shared<PickedFiles>();
  picked->admit(folder / "skin.png");  // as the open dialog does
  const Plugin files = make_fs_plugin(picked);
  RecordingApp app;
  const auto read = [&](const fs::path& path) { return call(files, "read_file", Json{{"path", path.string()}}, app); };

  const Answer bytes = read(folder / "skin.png");
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(base64_decode(bytes->get<std::string>()), std::string("\x89PNG\r\n\x1a\n\0data", 13));
  // The same file by another spelling or through a link is the picked file.
  EXPECT_TRUE(read(folder / "sub" / ".." / "skin.png"));
  EXPECT_TRUE(read(folder / "link-to-skin.png"));
  for (const fs::path& path : {folder / "other.png", folder / "link-to-other.png", fs::path("/etc/passwd"),
                               folder / "sub", fs::path("skin.png"), folder / "missing.png"}) {
    EXPECT_EQ(read(path), reject("forbidden path: " + path.string())) << path;
  }
  // A picked file that the user later turns into a link to another file is read where it leads
  // now only when that is a picked file too.
  fs::remove(folder / "skin.png");
  fs::create_symlink(folder / "other.png", folder / "skin.png");
  EXPECT_EQ(read(folder / "skin.png"), reject("forbidden path: " + (folder / "skin.png").string()));
  fs::remove_all(folder);
}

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
  for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://files.example/x", "/etc/passwd",
                                "smb://share/x", "https://x.example/\n"}) {
    EXPECT_EQ(call(opener, "open_url", Json{{"url", url}}, app, admission->allow, admission->deny),
              reject("Not allowed to open url " + url))
        << url;
  }
#ifdef VOVIVEREVU_AUTOMATION
  // Test builds record what would be opened instead of starting a program.
  const fs::path record = fs::temp_directory_path() / ("vv-opened-" + std::to_string(getpid()));
  fs::remove(record);
  ::setenv("VOVIVEREVU_TEST_OPENED_URLS", record.c_str(), 1);
  for (const std::string url : {"mailto:contact@brinmoor.fr", "tel:+33100000000", "https://brinmoor.fr/news"})
    EXPECT_EQ(call(opener, "open_url", Json{{"url", url}}, app, admission->allow, admission->deny), Answer(Json())) << url;
  ::unsetenv("VOVIVEREVU_TEST_OPENED_URLS");
  std::ifstream file(record);
  const std::string opened((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(opened, "mailto:contact@brinmoor.fr\ntel:+33100000000\nhttps://brinmoor.fr/news\n");
  fs::remove(record);
#endif
  // Without the global scope nothing is opened.
  EXPECT_EQ(call(opener, "open_url", Json{{"url", "https://brinmoor.fr/"}}, app),
            reject("Not allowed to open url https://brinmoor.fr/"));
}

}  // namespace
}  // namespace vv
