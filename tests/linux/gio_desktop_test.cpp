/*
 * Checks which addresses open_with_default_handler refuses and which it hands on to a GioDesktop.
 * Each test sets up its record before the calls, and the record's text afterwards shows what would
 * have been opened. A refusal must therefore show twice: in the returned error and in an empty
 * record.
 */
#include "lib/shell/linux/gio_desktop.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/shell/open_url.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;

// Test builds write what they would open to this file instead of starting a program.
class RecordedOpens {
 public:
  RecordedOpens() {
    // A file left by an earlier process with the same id would otherwise show up in this record.
    fs::remove(file_);
    ::setenv("VOVIVEREVU_TEST_OPENED_URLS", file_.c_str(), 1);
  }
  ~RecordedOpens() {
    ::unsetenv("VOVIVEREVU_TEST_OPENED_URLS");
    fs::remove(file_);
  }
  // A file that was never written cannot be opened and reads as an empty text, which is what the
  // refusal test expects.
  std::string text() const {
    std::ifstream file(file_);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

 private:
  fs::path file_ = fs::temp_directory_path() / ("vv-opened-" + std::to_string(getpid()));
};

TEST(GioDesktopTest, AnAddressTheSystemCannotReadIsRefused) {
  const RecordedOpens record;
  GioDesktop desktop;
  for (const std::string url :
       {"https://example.org/%zz", "https://[::1", "https://x:99999999/", "tel:%"}) {
    auto opened = open_with_default_handler(desktop, url);
    ASSERT_FALSE(opened) << url;
    EXPECT_EQ(opened.error(), "Not allowed to open url " + url);
  }
  EXPECT_EQ(record.text(), "");
}

#ifdef VOVIVEREVU_AUTOMATION
TEST(GioDesktopTest, TestBuildsRecordTheAddressesInsteadOfOpeningThem) {
  const RecordedOpens record;
  GioDesktop desktop;
  for (const std::string url :
       {"mailto:contact@brinmoor.fr", "tel:+33100000000", "https://brinmoor.fr/news"})
    EXPECT_TRUE(open_with_default_handler(desktop, url)) << url;
  // One address a line, in the order of the calls.
  EXPECT_EQ(record.text(),
            "mailto:contact@brinmoor.fr\ntel:+33100000000\nhttps://brinmoor.fr/news\n");
}
#endif

}  // namespace
}  // namespace vv
