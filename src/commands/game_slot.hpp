#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "minecraft/game_process.hpp"

namespace vv::commands {

// The game that the last launch started: the process and the number it was stored under, which
// tells it apart from every game stored before it.
struct StoredGame {
  tarnwick::GameProcess process;
  std::uint64_t id = 0;
};

// The launcher's one game: the process that the last launch started (or nothing), and the
// launch that is about to start the next one. Launch, supervision and the tray actions reach the
// game only through `lock()`; waiters get the slot in arrival order, so a holder that keeps it
// across a short wait (supervision) cannot starve the others.
class GameSlot {
 public:
  GameSlot() = default;
  GameSlot(const GameSlot&) = delete;
  GameSlot& operator=(const GameSlot&) = delete;

  // Exclusive access to the stored game while it lives.
  class Guard {
   public:
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&&) = delete;
    ~Guard();

    std::optional<StoredGame>& game();
    // Whether a game is stored and has not ended (a state that cannot be read counts as ended).
    bool game_running();
    // Puts `process` in place of whatever was stored; returns the number it is stored under.
    std::uint64_t store(tarnwick::GameProcess process);
    // Takes the stored game out, which leaves the slot empty.
    std::optional<StoredGame> take();

   private:
    friend class GameSlot;
    explicit Guard(GameSlot& slot) : slot_(&slot) {}
    GameSlot* slot_;
  };

  // Waits for the slot (arrival order).
  Guard lock();
  // How many hold the slot or wait for it: a caller of `lock` counts from its arrival.
  std::uint64_t callers() const;

  // One launch at a time: the claim lasts until the returned value is dropped; nullopt while
  // another launch holds it.
  class LaunchClaim {
   public:
    LaunchClaim(LaunchClaim&& other) noexcept : slot_(other.slot_) { other.slot_ = nullptr; }
    LaunchClaim& operator=(LaunchClaim&&) = delete;
    ~LaunchClaim();

   private:
    friend class GameSlot;
    explicit LaunchClaim(GameSlot& slot) : slot_(&slot) {}
    GameSlot* slot_;
  };
  std::optional<LaunchClaim> claim_launch();

  // The launcher is quitting: from now on no launch starts a game.
  void begin_quit();
  bool quitting() const;

 private:
  void unlock();

  mutable std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
  std::optional<StoredGame> game_;
  std::uint64_t stored_count_ = 0;
  bool launch_claimed_ = false;
  bool quitting_ = false;
};

// The process-wide slot, created on first use.
GameSlot& game_process();

}  // namespace vv::commands
