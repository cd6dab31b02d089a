/*
 * Carries a launch request through to a started game and returns at the first step that fails. The
 * request becomes a plan, a claim shuts out other launches, and then the game is installed, the
 * profile synchronised and the optional mods switched before the process starts. The claim is held
 * throughout, but the slot is locked only for the early check and again around the start, so
 * others can reach it during the downloads. The stored number finally ties a background
 * supervision task to this game.
 */
#include "commands/launch.hpp"

#include "commands/game_setup.hpp"
#include "commands/launch_plan.hpp"
#include "commands/progress_forwarder.hpp"
#include "commands/supervision.hpp"
#include "helpers/optional_mods.hpp"
#include "helpers/sync_profile_files.hpp"
#include "lib/base/log.hpp"
#include "lib/base/tasks.hpp"
#include "minecraft/install.hpp"
#include "minecraft/launch.hpp"

namespace vv {
namespace {

using commands::AfterLaunch;
using commands::GameSlot;
using commands::LaunchPlan;

constexpr const char* kClosing = "The launcher is closing.";

void record(const std::string& message) { log::info(log::kCommands, message); }

// The claim keeps other launches out until this one ends.
AppResult<GameSlot::LaunchClaim> admit(GameSlot& slot) {
  // If the running-game check refuses, leaving this function drops the claim again. The guard for
  // that check is a temporary that ends with the condition, so the slot is not held during the
  // installation.
  auto claim = slot.claim_launch();
  if (!claim) return fail(AppError::general("A launch is already in progress."));
  // Checked before anything is installed: the game uses the profile folder that the
  // synchronisation rewrites.
  if (slot.lock().game_running()) return fail(AppError::general("The game is already running."));
  return std::move(*claim);
}

void apply_after_launch(App& app, Window& window, AfterLaunch after) {
  switch (after) {
    case AfterLaunch::close: app.exit(1); break;  // the game keeps running
    case AfterLaunch::minimize: window.hide(); break;
    case AfterLaunch::keep: break;
  }
}

}  // namespace

AppResult<> launch(App& app, std::shared_ptr<Window> window, Config cfg,
                   tarnwick::http::Client& client, const commands::LaunchEnvironment& environment,
                   GameSlot& slot, std::stop_token stop) {
  // Has to come before plan_launch, which takes cfg by move.
  record("Preparing launch with memory: " + std::to_string(cfg.memory * 512) + ", username: " + cfg.username);
  auto planned = commands::plan_launch(std::move(cfg));
  if (!planned) return fail(std::move(planned.error()));
  LaunchPlan& plan = *planned;
  // Stays in a local until the function returns, so every later exit gives the claim back, and
  // does so after the slot guard is released.
  auto claim = admit(slot);
  if (!claim) return fail(std::move(claim.error()));

  const tarnwick::GameConfig config = commands::game_config_for(plan, client, environment);
  const tarnwick::Emitter emitter;
  commands::forward_progress_of(emitter, app);

  tarnwick::http::DownloadOptions downloads = environment.download_options;
  // The installation and the synchronisation both use these options, so one stop request reaches
  // the downloads of either.
  downloads.stop = stop;
  const auto closing = [&] { return stop.stop_requested(); };

  record("Installing/checking game");
  if (auto installed = tarnwick::install_game(config, &emitter, downloads); !installed) {
    return fail(std::move(installed.error()));
  }

  record("Synchronizing files");
  // An old game version reads the engine's named copies of its assets from the profile's
  // `resources` folder, which the launcher server does not list.
  std::vector<std::string> exclude = std::move(plan.exclude);
  exclude.emplace_back("resources/");
  auto synced = sync_profile_files(
      {.profile_dir = plan.profile_dir,
       .profile_id = plan.profile,
       .exclude = std::move(exclude),
       .optional_mods = plan.optional_mods},
      {.client = client,
       .emitter = emitter,
       .launcher_base = environment.launcher_url,
       .options = {.download = downloads}});
  if (!synced) return fail(std::move(synced.error()));
  // Catches a stop that arrived during the synchronisation, before the optional mods are switched.
  if (closing()) return fail(AppError::general(kClosing));
  if (auto switched = apply_optional_mods(plan.profile_dir, plan.optional_mods, *synced); !switched) {
    return fail(std::move(switched.error()));
  }

  // Held from the quitting check until the game is stored. Code that calls begin_quit and then
  // locks the slot either makes this launch refuse or finds the new game in the slot.
  GameSlot::Guard guard = slot.lock();
  if (slot.quitting() || closing()) return fail(AppError::general(kClosing));
  record("Launching game");
  auto game = tarnwick::launch_game(config, &emitter);
  if (!game) return fail(std::move(game.error()));
  const std::uint64_t game_id = guard.store(std::move(*game));
  record("Game launched");
  // Without a window the chosen behaviour is skipped, even AfterLaunch::close.
  if (window) apply_after_launch(app, *window, plan.after);
  // Its first look at the slot comes after this guard.
  tasks().post("", [&app, window, &slot, game_id, period = environment.supervision_period](std::stop_token shutting_down) {
    // The task can outlive this call: app and slot are held by reference and must last as long as
    // it does, while the window is shared and the period copied out of environment.
    commands::watch_game_process(app, window, slot, game_id, period, std::move(shutting_down));
  });
  return {};
}

}  // namespace vv
