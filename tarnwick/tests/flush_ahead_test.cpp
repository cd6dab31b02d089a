#include "util/flush_ahead.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "support/samples.hpp"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

TEST(FlushAheadTest, FlushesWhileItLivesAndStopsWithItsOwner) {
  testing::TempDir dir;
  std::optional<FlushAhead> flushing;
  // A folder that is not there is passed over, as in the flush that follows.
  flushing.emplace(std::vector<std::filesystem::path>{dir.path() / "missing", dir.path()}, 1ms);
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (flushing->flushes() < 3 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_GE(flushing->flushes(), 3u);
  flushing.reset();

  // Dropped before its first turn, it ends without waiting for it and without flushing.
  FlushAhead idle(std::vector<std::filesystem::path>{dir.path()}, 24h);
  EXPECT_EQ(idle.flushes(), 0u);
}

}  // namespace
}  // namespace tarnwick
