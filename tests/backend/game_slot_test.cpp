/*
 * Exercises GameSlot through the guard that lock() returns, its count of callers, its launch claim
 * and its quit flag, with short shell commands in place of games. The first test sets two threads
 * against each other and checks who gets the slot; the others run on one thread, each with a slot
 * of its own. Storing, taking and asking after a game go through the guard.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/game_slot.hpp"
#include "support/stand_in_game.hpp"

namespace vv::commands {
namespace {

using namespace std::chrono_literals;
using vv::testing::start_stand_in_game;

// The holder lets the slot go and asks for it again at once, like the supervision between two
// waits: a caller that arrived while it held the slot gets it first.
TEST(GameSlot, AWaiterGetsTheSlotBeforeAHolderThatTakesItAgain) {
  GameSlot slot;
  std::mutex order_mutex;
  std::vector<std::string> order;
  const auto record = [&](std::string who) {
    const std::lock_guard lock(order_mutex);
    order.push_back(std::move(who));
  };
  for (int round = 0; round < 3; ++round) {
    std::optional<GameSlot::Guard> held(slot.lock());
    std::thread waiter([&] {
      auto guard = slot.lock();
      record("waiter");
    });
    while (slot.callers() < 2) std::this_thread::yield();  // the waiter is in line
    // The argument of emplace is evaluated before the old guard is destroyed, so without this
    // reset the thread would ask for the slot while still holding it.
    held.reset();
    held.emplace(slot.lock());
    record("holder again");
    // Released before the join: a waiter that had not had its turn yet would otherwise never
    // finish.
    held.reset();
    waiter.join();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"waiter", "holder again", "waiter", "holder again",
                                             "waiter", "holder again"}));
  EXPECT_EQ(slot.callers(), 0u);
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
  // A death by signal is reported as 128 plus its number, so SIGKILL gives 137.
  EXPECT_EQ(taken->process.wait().value(), 128 + 9);
}

TEST(GameSlot, AnEndedGameIsNotRunning) {
  GameSlot slot;
  auto guard = slot.lock();
  guard.store(start_stand_in_game("exit 3"));
  while (guard.game_running()) std::this_thread::sleep_for(10ms);
  // The ended game stays stored until it is taken.
  EXPECT_TRUE(guard.game());
}

TEST(GameSlot, OneLaunchClaimAtATime) {
  GameSlot slot;
  {
    auto claim = slot.claim_launch();
    ASSERT_TRUE(claim);
    EXPECT_FALSE(slot.claim_launch());
    // The claim moves with the object, and the slot is free again when the block ends.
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
