#include "minecraft/native_archives.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/download_fixture.hpp"
#include "support/zip_builder.hpp"
#include "util/retry.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Reply;
using testing::ZipMethod;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class NativeArchivesTest : public testing::DownloadFixture {
 protected:
  // An archive served at `url_path` and its entry on the native list.
  NativeArchive serve(const std::string& url_path, const std::vector<testing::ZipEntrySpec>& entries) {
    const fs::path built = dir.path() / "built.jar";
    testing::write_zip(built, entries);
    server.serve(url_path, Reply::ok(testing::read_file(built)));
    fs::remove(built);
    return NativeArchive{"", server.url(url_path), (dir.path() / "libraries" / url_path.substr(1)).string(), 0};
  }

  fs::path natives() const { return dir.path() / "natives" / "1.20.1"; }
};

// A native archive that unpacks past a limit fails naming it, and nothing it unpacked stays:
// the natives folder is as it was, so a later install unpacks again.
TEST_F(NativeArchivesTest, AnArchivePastALimitLeavesNothingBehind) {
  const std::string large(100'000, 'x');
  const NativeArchive small = serve("/small.jar", {{"small.so", "native"}});
  const NativeArchive bomb = serve("/bomb.jar", {{"one.so", "native"}, {"large.so", large, ZipMethod::Deflate}});
  const NativeArchive crowd = serve("/crowd.jar", {{"a/", ""}, {"a/1.so", "1"}, {"a/2.so", "2"}, {"a/3.so", "3"}});
  const struct {
    const char* name;
    ExtractLimits limits;
    std::string error;
  } cases[] = {
      {"too large", {50'000, 100}, "Archive " + bomb.path + " unpacks to more than 50000 bytes"},
      {"too many entries", {200'000, 3}, "Archive " + crowd.path + " holds more than 3 entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = install_native_archives({small, bomb, crowd}, natives(), context(), c.limits);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), TarnwickError::Kind::Zip);
    EXPECT_EQ(result.error().display(), c.error);
    EXPECT_THAT(files_in(dir.path() / "natives"), IsEmpty());
  }

  ASSERT_TRUE(install_native_archives({small, bomb, crowd}, natives(), context(), {200'000, 5}));
  EXPECT_THAT(files_in(natives()), ElementsAre("a", "a/1.so", "a/2.so", "a/3.so", "large.so", "one.so", "small.so"));
}

// A stop request ends the natives step at once, whether it came before the step or while an
// archive's server keeps it waiting (far less than the client's own wait for a head).
TEST_F(NativeArchivesTest, StopRequestEndsTheStepAtOnce) {
  NativeArchive slow = serve("/slow.jar", {{"slow.so", "native"}});
  server.serve("/slow.jar", Reply::ok("never sent").delayed(std::chrono::hours(1)));
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "requested before the step" : "requested while it waits");
    std::stop_source stop;
    options.stop = stop.get_token();
    if (before) stop.request_stop();
    std::jthread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      stop.request_stop();
    });
    auto result = install_native_archives({slow}, natives(), context());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), kStoppedOnRequest) << result.error().debug();
    EXPECT_THAT(files_in(dir.path() / "natives"), IsEmpty());
  }
}

}  // namespace
}  // namespace tarnwick
