// The whole road in the real window against the local services: sign in, pick a server, switch
// optional mods, launch; the game installs, the profile synchronises, the game starts with its
// command line and the window steps aside; the game crashes and the launcher says so.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "support/java_fixture.hpp"
#include "window/support/fixture_services.hpp"
#include "window/support/launcher_session.hpp"
#include "window/support/page_driver.hpp"

namespace vv::test {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::string quoted(const std::string& text) { return json(text).dump(); }

// Records in the page what its layers showed: every text of the loading overlay, whether it had
// a progress bar, the dialogs' texts, and the document's visibility changes.
constexpr const char* kRecorder = R"js(
  window.__seen = { overlay: [], bar: false, dialogs: [], visibility: [] };
  const note = () => {
    const overlay = document.querySelector("[data-testid=loading-overlay]");
    if (overlay) {
      const text = overlay.innerText.replace(/\s+/g, " ").trim();
      if (window.__seen.overlay.at(-1) !== text) window.__seen.overlay.push(text);
      if (overlay.querySelector("[role=progressbar]")) window.__seen.bar = true;
    }
  };
  new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
  document.addEventListener("visibilitychange", () => window.__seen.visibility.push(document.visibilityState));
  return true;
)js";

TEST(LaunchRoad, FromSignInToALaunchedGameAndItsCrash) {
  if (!built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) GTEST_SKIP() << "not built for the fixture services";
  TempDir records;
  auto services = FixtureServices::start(
      {"--game-exit", "1", "--record-dir", records.path().string(), "--game-seconds", "4"});
  ASSERT_TRUE(services) << services.error();
  auto started = LauncherSession::start();
  ASSERT_TRUE(started) << started.error();
  LauncherSession& launcher = **started;
  PageDriver page(launcher.driver());
  const auto log = [&] { return read_file(launcher.log_file()); };

  // The sign-in page, once the start-up sequence has finished.
  ASSERT_TRUE(succeeded(page.wait_until("document.querySelector('#login-username') && "
                              "!document.querySelector('[data-testid=loading-overlay]')")))
      << page.text() << "\n" << log();
  EXPECT_TRUE(succeeded(page.wait_until_still()));  // the page's entrance has ended
  EXPECT_TRUE(succeeded(page.screenshot("e2e-sign-in")));
  // The window's buttons lie inside the window.
  EXPECT_TRUE(succeeded(page.wait_until("['minimize', 'maximize', 'close'].every((id) => {"
                                        "  const box = document.getElementById(id).getBoundingClientRect();"
                                        "  return box.top >= 0 && box.height >= 24; })", 2s)));
  ASSERT_TRUE(succeeded(page.type("#login-username", "alice@example.org")));
  ASSERT_TRUE(succeeded(page.type("#login-password", "motdepasse")));
  ASSERT_TRUE(succeeded(page.click("button[type=submit]", "Se connecter")));

  // The confirmation page shows the account just signed in.
  ASSERT_TRUE(succeeded(page.find_with_text("div", "Compte Brinmoor"))) << page.text();
  EXPECT_NE(page.text().find("Alice"), std::string::npos) << page.text();
  EXPECT_TRUE(succeeded(page.wait_until_still()));  // the page's entrance has ended
  EXPECT_TRUE(succeeded(page.screenshot("e2e-confirm")));
  ASSERT_TRUE(succeeded(page.click("a", "Continuer")));

  // The settings page (its picture), then the server page with the Fabric server.
  ASSERT_TRUE(succeeded(page.click("a", "Paramètres")));
  ASSERT_TRUE(succeeded(page.find_with_text("h1, h2, span", "Paramètres du lanceur"))) << page.text();
  EXPECT_TRUE(succeeded(page.wait_until("document.body.innerText.includes('Minimiser')"))) << page.text();
  EXPECT_TRUE(succeeded(page.wait_until_still()));  // the page's entrance has ended
  EXPECT_TRUE(succeeded(page.screenshot("e2e-settings")));
  ASSERT_TRUE(succeeded(page.click("a", "Accueil")));
  ASSERT_TRUE(succeeded(page.click("button[title=Fabric]")));
  ASSERT_TRUE(succeeded(page.wait_until("document.querySelector('button[title=Fabric]').getAttribute('aria-pressed') === 'true' && "
                              "[...document.querySelectorAll('h1')].some((h) => h.textContent === 'Fabric')")))
      << page.text();

  // Extra Mod (on by default) off, Shader Mod (off by default) on.
  ASSERT_TRUE(succeeded(page.click("button[aria-label='Mods optionnels']")));
  for (const std::string mod : {"Extra Mod", "Shader Mod"}) {
    auto row = page.find_with_text("[role=dialog] li", mod);
    ASSERT_TRUE(row) << row.error();
    auto toggle = launcher.driver().command("POST", "/element/" + *row + "/element",
                                            {{"using", "css selector"}, {"value", "[role=switch]"}});
    ASSERT_TRUE(toggle) << toggle.error();
    const std::string id = toggle->begin().value().get<std::string>();
    ASSERT_TRUE(succeeded(launcher.driver().click(id)));
  }
  EXPECT_TRUE(succeeded(page.wait_until("[...document.querySelectorAll('[role=dialog] [role=switch]')]"
                              ".map((s) => s.getAttribute('aria-checked')).join() === 'false,true'")));
  EXPECT_TRUE(succeeded(page.screenshot("e2e-optional-mods")));
  ASSERT_TRUE(succeeded(page.click_at(12, 400)));  // beside the dialog's card
  ASSERT_TRUE(succeeded(page.wait_until("!document.querySelector('[data-testid=mods-backdrop]')")));
  // The server has no video: its empty frame ends the video's spinner and shows.
  EXPECT_TRUE(succeeded(page.wait_until("getComputedStyle(document.querySelector('iframe')).opacity === '1'", 5s)));
  EXPECT_TRUE(succeeded(page.screenshot("e2e-server-page")));

  // The profile as an earlier run and the user left it.
  auto data_dir = launcher.invoke("path.resolve_directory", {{"directory", "data"}});
  ASSERT_TRUE(data_dir && data_dir->contains("resolved")) << (data_dir ? data_dir->dump() : data_dir.error());
  const fs::path game_dir = fs::path((*data_dir)["resolved"].get<std::string>()) / ".brinmoor";
  const fs::path profile = game_dir / "profiles" / "fabric";
  write(profile / "mods/core-mod.jar", "an older core mod\n");    // changed on the server
  write(profile / "mods/extra-mod.jar", "extra mod\n");           // switched off now
  write(profile / "mods/unlisted-mod.jar", "not on the server\n");  // to be removed
  write(profile / "options.txt", "fov:90\n");                     // excluded
  write(profile / "screenshots/first.png", "a picture");          // under an excluded folder

  ASSERT_TRUE(succeeded(launcher.driver().execute(kRecorder)));
  ASSERT_TRUE(succeeded(page.click("button", "Lancer")));

  // The launch ends with the game started and the window hidden ("minimize", the default), or
  // in a dialog.
  ASSERT_TRUE(succeeded(page.wait_until("window.__seen.visibility.includes('hidden') || "
                                        "document.querySelector('[role=dialog]')", 120s)))
      << page.text() << "\n" << log();
  ASSERT_EQ(launcher.driver().execute("return window.__seen.visibility[0];").value_or(json()), "hidden")
      << page.text() << "\n" << log();
  EXPECT_NE(log().find("Game launched"), std::string::npos) << log();

  // The game ends with 1: the window comes back with the crash dialog.
  auto crash = page.find_with_text("[role=dialog]", "Game crashed!", 30s);
  ASSERT_TRUE(crash) << page.text() << "\n" << log();
  auto crash_text = launcher.driver().element_text(*crash);
  ASSERT_TRUE(crash_text);
  EXPECT_NE(crash_text->find("It seems like your game just crashed. Please try again or check the crash reports log "
                             "for more information."),
            std::string::npos)
      << *crash_text;
  EXPECT_NE(crash_text->find("Done"), std::string::npos) << *crash_text;
  EXPECT_TRUE(succeeded(page.wait_until("document.visibilityState === 'visible'")));
  EXPECT_TRUE(succeeded(page.screenshot("e2e-crash-dialog")));
  EXPECT_NE(log().find("Launcher closed with a different status code. Game might have crashed. Status code: 1"),
            std::string::npos)
      << log();

  // What the overlay showed during the launch.
  auto seen = launcher.driver().execute("return window.__seen;");
  ASSERT_TRUE(seen) << seen.error();
  const auto& overlay = (*seen)["overlay"];
  const auto showed = [&](const std::string& text) {
    return std::any_of(overlay.begin(), overlay.end(),
                       [&](const json& shown) { return shown.get<std::string>().find(text) != std::string::npos; });
  };
  EXPECT_TRUE(showed("Veuillez patienter")) << overlay.dump();
  EXPECT_TRUE(showed("Lancement du jeu...")) << overlay.dump();
  EXPECT_TRUE(showed("Téléchargement des")) << overlay.dump();
  EXPECT_EQ((*seen)["bar"], true) << overlay.dump();
  EXPECT_EQ((*seen)["visibility"], json({"hidden", "visible"}));

  // The profile synchronised, the optional mods switched.
  EXPECT_EQ(read_file(profile / "mods/core-mod.jar"), "core mod\n");
  EXPECT_EQ(read_file(profile / "config/core.toml"), "speed = 1\n");
  EXPECT_FALSE(fs::exists(profile / "mods/unlisted-mod.jar"));
  EXPECT_EQ(read_file(profile / "options.txt"), "fov:90\n");
  EXPECT_EQ(read_file(profile / "screenshots/first.png"), "a picture");
  EXPECT_FALSE(fs::exists(profile / "mods/extra-mod.jar"));
  EXPECT_EQ(read_file(profile / "mods/extra-mod.jar.ignored"), "extra mod\n");
  EXPECT_EQ(read_file(profile / "mods/shader-mod.jar"), "shader mod\n");
  EXPECT_FALSE(fs::exists(profile / "mods/shader-mod.jar.ignored"));

  // The game's command line, as the runtime's Java received it, in the profile folder.
  const auto arguments = tarnwick::testing::recorded_arguments(records.path());
  ASSERT_FALSE(arguments.empty()) << log();
  EXPECT_EQ(tarnwick::testing::recorded_working_dir(records.path()), fs::canonical(profile));
  const auto position = [&](const std::string& argument) {
    return std::find(arguments.begin(), arguments.end(), argument) - arguments.begin();
  };
  const auto followed_by = [&](const std::string& argument, const std::string& next) {
    const auto at = position(argument);
    return at + 1 < static_cast<long>(arguments.size()) && arguments[at + 1] == next;
  };
  std::string command_line;
  for (const auto& argument : arguments) command_line += quoted(argument) + " ";
  EXPECT_LT(position("-Xmx2048M"), position("ProbeGame")) << command_line;
  EXPECT_LT(position("-Dfabric.test=1"), position("ProbeGame")) << command_line;
  EXPECT_LT(position("-Dprobe.mode=args"), position("ProbeGame")) << command_line;
  EXPECT_LT(position("ProbeGame"), position("--username")) << command_line;
  EXPECT_TRUE(followed_by("--username", "Alice")) << command_line;
  EXPECT_TRUE(followed_by("--quickPlayMultiplayer", "127.0.0.1:25565")) << command_line;
  EXPECT_LT(position("--fabricTest"), static_cast<long>(arguments.size())) << command_line;
  EXPECT_EQ(position("--fullscreen"), static_cast<long>(arguments.size())) << command_line;
  ASSERT_LT(position("-cp") + 1, static_cast<long>(arguments.size())) << command_line;
  const std::string classpath = arguments[position("-cp") + 1];
  EXPECT_NE(classpath.find("fabric-loader-0.16.9.jar"), std::string::npos) << classpath;
  EXPECT_NE(classpath.find("/versions/1.20.1"), std::string::npos) << classpath;  // the game itself

  // The dialog's "Done" closes it; the launch button works again.
  ASSERT_TRUE(succeeded(page.click("[role=dialog] button", "Done")));
  EXPECT_TRUE(succeeded(page.wait_until("![...document.querySelectorAll('[role=dialog]')].some((d) => d.innerText.includes('Game crashed!'))")));
  EXPECT_TRUE(succeeded(page.wait_until("[...document.querySelectorAll('button')].some((b) => b.textContent === 'Lancer' && !b.disabled)")));
}

// The launcher's process: the launcher's file, started with the data folder `data_home`.
int launcher_process(const fs::path& data_home) {
  const fs::path binary = fs::canonical(launcher_binary());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error) != binary || error) continue;
    if (read_file(entry.path() / "environ").find("XDG_DATA_HOME=" + data_home.string() + '\0') != std::string::npos) {
      return std::stoi(entry.path().filename());
    }
  }
  return -1;
}

TEST(LaunchRoad, TheBehaviourCloseEndsTheLauncherWhileTheNeoForgeGameRuns) {
  if (!built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) GTEST_SKIP() << "not built for the fixture services";
  TempDir records;
  auto services = FixtureServices::start({"--record-dir", records.path().string(), "--game-seconds", "3"});
  ASSERT_TRUE(services) << services.error();
  auto started = LauncherSession::start();
  ASSERT_TRUE(started) << started.error();
  LauncherSession& launcher = **started;
  PageDriver page(launcher.driver());
  const auto log = [&] { return read_file(launcher.log_file()); };

  ASSERT_TRUE(succeeded(page.wait_until("document.querySelector('#login-username') && "
                                        "!document.querySelector('[data-testid=loading-overlay]')")))
      << page.text() << "\n" << log();
  ASSERT_TRUE(succeeded(page.type("#login-username", "bob@example.org")));
  ASSERT_TRUE(succeeded(page.type("#login-password", "motdepasse")));
  ASSERT_TRUE(succeeded(page.click("button[type=submit]", "Se connecter")));
  ASSERT_TRUE(succeeded(page.click("a", "Continuer")));
  ASSERT_TRUE(succeeded(page.click("a", "Paramètres")));
  ASSERT_TRUE(succeeded(page.click("button", "Minimiser")));
  ASSERT_TRUE(succeeded(page.click("button", "Fermer")));
  ASSERT_TRUE(succeeded(page.wait_until("[...document.querySelectorAll('button')].some((b) => b.innerText.trim() === 'Fermer') && "
                                        "![...document.querySelectorAll('button')].some((b) => b.innerText.trim() === 'Minimiser')")))
      << page.text();
  ASSERT_TRUE(succeeded(page.click("a", "Accueil")));
  ASSERT_TRUE(succeeded(page.click("button[title=NeoForge]")));
  ASSERT_TRUE(succeeded(page.wait_until("[...document.querySelectorAll('h1')].some((h) => h.textContent === 'NeoForge')")));

  const fs::path data_home = launcher.home() / "data";
  const int pid = launcher_process(data_home);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(succeeded(page.click("button", "Lancer")));

  // The launcher ends once the game has started; the game runs on (it waits, then starts Java).
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (fs::exists("/proc/" + std::to_string(pid)) && std::chrono::steady_clock::now() < deadline) {
    const std::string state = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (state.find(") Z ") != std::string::npos) break;  // ended, not yet reaped
    std::this_thread::sleep_for(100ms);
  }
  const std::string state = read_file("/proc/" + std::to_string(pid) + "/stat");
  ASSERT_TRUE(state.empty() || state.find(") Z ") != std::string::npos) << page.text() << "\n" << log();
  EXPECT_NE(log().find("Game launched"), std::string::npos) << log();
  // The game's Java notes its command line, then its folder.
  for (int i = 0; i < 100 && !fs::exists(records.path() / "working_dir"); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(records.path() / "working_dir")) << log();
  const auto arguments = tarnwick::testing::recorded_arguments(records.path());
  const auto target = std::find(arguments.begin(), arguments.end(), "--launchTarget");
  std::string command_line;
  for (const auto& argument : arguments) command_line += quoted(argument) + " ";
  ASSERT_NE(target, arguments.end()) << command_line;
  ASSERT_NE(target + 1, arguments.end());
  EXPECT_EQ(*(target + 1), "neoforgeclient");
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "Bob"), arguments.end());
  EXPECT_EQ(tarnwick::testing::recorded_working_dir(records.path()),
            fs::canonical(data_home / ".brinmoor" / "profiles" / "neoforge"));
  EXPECT_EQ(read_file(data_home / ".brinmoor" / "profiles" / "neoforge" / "mods" / "forge-mod.jar"), "forge mod\n");

  // The game outlived the launcher: a process still works in the profile folder.
  const fs::path profile = fs::canonical(data_home / ".brinmoor" / "profiles" / "neoforge");
  int game = -1;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    if (fs::read_symlink(entry.path() / "cwd", error) == profile && !error) game = std::stoi(entry.path().filename());
  }
  ASSERT_GT(game, 0) << "no game process after the launcher ended";
  ::kill(game, SIGKILL);
}

}  // namespace
}  // namespace vv::test
