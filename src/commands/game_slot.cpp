/*
 * Hands out the stored game through a ticket queue: lock() draws a number and sleeps until it is
 * served, and the guard's destructor serves the next one. The mutex is held only briefly, for the
 * counters and flags, while the game itself is protected by holding a guard. The launch claim and
 * the quitting flag therefore work even while another caller keeps the slot.
 */
#include "commands/game_slot.hpp"

namespace vv::commands {

// The moved-from guard loses its slot, otherwise both destructors would advance the queue and let
// two holders in.
GameSlot::Guard::Guard(Guard&& other) noexcept : slot_(other.slot_) { other.slot_ = nullptr; }

GameSlot::Guard::~Guard() {
  if (slot_) slot_->unlock();
}

std::optional<StoredGame>& GameSlot::Guard::game() { return slot_->game_; }

bool GameSlot::Guard::game_running() {
  if (!slot_->game_) return false;
  auto state = slot_->game_->process.try_wait();
  return state && !state->has_value();
}

std::uint64_t GameSlot::Guard::store(tarnwick::GameProcess process) {
  const std::uint64_t id = ++slot_->stored_count_;
  slot_->game_ = StoredGame{std::move(process), id};
  return id;
}

std::optional<StoredGame> GameSlot::Guard::take() {
  std::optional<StoredGame> taken = std::move(slot_->game_);
  // A moved-from optional still counts as filled, so the reset is what empties the slot.
  slot_->game_.reset();
  return taken;
}

GameSlot::Guard GameSlot::lock() {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  turn_.wait(lock, [&] { return serving_ == ticket; });
  return Guard(*this);
}

std::uint64_t GameSlot::callers() const {
  std::lock_guard lock(mutex_);
  // With next_ticket_ at 5 and serving_ at 3, tickets 3 and 4 are open: one holder and one waiter,
  // so 2.
  return next_ticket_ - serving_;
}

void GameSlot::unlock() {
  {
    std::lock_guard lock(mutex_);
    ++serving_;
  }
  // Each waiter wants its own ticket, so waking just one could pick the wrong thread and leave the
  // right one asleep.
  turn_.notify_all();
}

GameSlot::LaunchClaim::~LaunchClaim() {
  if (!slot_) return;
  std::lock_guard lock(slot_->mutex_);
  slot_->launch_claimed_ = false;
}

std::optional<GameSlot::LaunchClaim> GameSlot::claim_launch() {
  std::lock_guard lock(mutex_);
  if (launch_claimed_) return std::nullopt;
  launch_claimed_ = true;
  return LaunchClaim(*this);
}

void GameSlot::begin_quit() {
  std::lock_guard lock(mutex_);
  quitting_ = true;
}

bool GameSlot::quitting() const {
  std::lock_guard lock(mutex_);
  return quitting_;
}

GameSlot& game_process() {
  static GameSlot slot;
  return slot;
}

}  // namespace vv::commands
