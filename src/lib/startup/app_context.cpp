/*
 * Fills an AppContext from constants and settings compiled into the program, and can do so on a
 * thread with a stack of a chosen size. The threaded form passes a job on its own stack to the
 * thread, joins it and moves the result out, so its caller sees one blocking call. Both forms
 * return a failure as text inside the expected.
 */
#include "lib/startup/app_context.hpp"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "lib/base/identity.hpp"
#include "lib/base/settings.hpp"

namespace vv {
namespace {

// 8 * 1024 * 1024 = 8388608 bytes. The error text for a failed pthread_create spells this size
// out, so the two change together.
constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// The label is the key that other code passes to App::window to find this window. Size and minimum
// size are equal, so it opens at its smallest.
WindowConfig main_window() {
  return WindowConfig{
      .label = "main",
      .url = "/index.html",
      .user_agent = std::string(kWebUserAgent),
      .title = "VovivereVU Launcher",
      .width = 1024,
      .height = 768,
      .min_width = 1024,
      .min_height = 768,
      .resizable = true,
      .decorations = false,
      .transparent = true,
      .visible = true,
      .focus = true,
      .file_drop = true,
      .zoom_hotkeys = false,
      .incognito = false,
  };
}

// Test builds can make the construction fail, to exercise the program's exit on that path.
bool construction_failure_requested() {
#ifdef VOVIVEREVU_AUTOMATION
  // A variable that is set but empty counts as not set.
  const char* flag = std::getenv("VOVIVEREVU_TEST_CONTEXT_FAILURE");
  return flag && *flag;
#else
  return false;
#endif
}

// The optional stays empty until the thread has stored an outcome, which keeps "no result" apart
// from a construction that failed.
struct ContextJob {
  std::optional<std::expected<AppContext, std::string>> result;
};

void* build_on_thread(void* job) {
  static_cast<ContextJob*>(job)->result = build_app_context();
  return nullptr;
}

}  // namespace

std::expected<AppContext, std::string> build_app_context() {
  if (construction_failure_requested())
    return std::unexpected("construction failure requested by the test");
  const Settings& settings = compiled_settings();
  return AppContext{
      .product_name = std::string(kProductName),
      .version = std::string(kVersion),
      .identifier = std::string(kIdentifier),
      .windows = {main_window()},
      .updater = {.endpoints = {settings.launcher_url + "/BrinmoorLauncherV2/config.json"},
                  .pubkey = settings.updater_public_key},
      .package = {.name = std::string(kProductName),
                  .version = std::string(kVersion),
                  .authors = "Brinmoor:Haldrex",
                  .description = "VovivereVU Launcher",
                  .package_name = "voviverevu"},
      .default_icon = default_window_icon(),
      .assets = embedded_assets(),
  };
}

std::expected<AppContext, std::string> build_app_context_on_own_thread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackSize);
  // The thread writes into this local through a raw pointer, so no path may return between a
  // successful create and the join.
  ContextJob job;
  pthread_t thread;
  // pthread_create returns its error number and does not set errno, hence strerror(created) below.
  const int created = pthread_create(&thread, &attributes, &build_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    return std::unexpected(std::string("unable to create thread with 8MiB stack: ") +
                           std::strerror(created));
  }
  pthread_join(thread, nullptr);
  if (!job.result) return std::unexpected("the context's thread gave no result");
  return std::move(*job.result);
}

}  // namespace vv
