#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "commands/game_slot.hpp"
#include "support/stand_in_game.hpp"

namespace vv::commands {
namespace {

using namespace std::chrono_literals;
using vv::testing::start_stand_in_game;

TEST(GameSlot, AWaiterGetsTheSlotBeforeAHolderThatTakesItAgain) {
  GameSlot slot;
  std::atomic<bool> stop = false;
  // Holds the slot through each wait and takes it again at once, like the supervision.
  std::thread holder([&] {
    while (!stop) {
      auto guard = slot.lock();
      std::this_thread::sleep_for(200ms);
    }
  });
  std::this_thread::sleep_for(50ms);
  const auto asked = std::chrono::steady_clock::now();
  {
    auto guard = slot.lock();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 600ms);
    stop = true;
  }
  holder.join();
}

TEST(GameSlot, StoresTakesAndNumbersGames) {
  GameSlot slot;
  auto guard = slot.lock();
  EXPECT_FALSE(guard.game());
  EXPECT_FALSE(guard.game_running());
  const auto first = guard.store(start_stand_in_game("exit 0"));
  const auto second = guard.store(start_stand_in_game("exec sleep 30"));
  EXPECT_NE(first, second);
  EXPECT_TRUE(guard.game_running());
  auto taken = guard.take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->id, second);
  EXPECT_FALSE(guard.game());
  ASSERT_TRUE(taken->process.kill());
  EXPECT_EQ(taken->process.wait().value(), 128 + 9);
}

TEST(GameSlot, AnEndedGameIsNotRunning) {
  GameSlot slot;
  auto guard = slot.lock();
  guard.store(start_stand_in_game("exit 3"));
  while (guard.game_running()) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(guard.game());
}

TEST(GameSlot, OneLaunchClaimAtATime) {
  GameSlot slot;
  {
    auto claim = slot.claim_launch();
    ASSERT_TRUE(claim);
    EXPECT_FALSE(slot.claim_launch());
    auto moved = std::move(*claim);
    EXPECT_FALSE(slot.claim_launch());
  }
  EXPECT_TRUE(slot.claim_launch());
}

TEST(GameSlot, QuittingIsForTheRestOfTheRun) {
  GameSlot slot;
  EXPECT_FALSE(slot.quitting());
  slot.begin_quit();
  EXPECT_TRUE(slot.quitting());
}

}  // namespace
}  // namespace vv::commands
