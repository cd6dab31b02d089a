// The keyboard alone in the real window against the local services: sign in, pick a server,
// open and leave each dialog, launch, and dismiss the crash dialog, with axe-core checking each
// screen and the web view's console left without an error.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "window/support/fixture_services.hpp"
#include "window/support/launcher_session.hpp"
#include "window/support/page_driver.hpp"

namespace vv::test {
namespace {

// The sign-in fields and the link "Continuer" are drawn without a focus outline.
const std::vector<std::string> kNoRing = {"Entrez votre nom d'utilisateur.", "Entrez votre mot de passe.", "Continuer"};

class KeyboardWalk {
 public:
  explicit KeyboardWalk(LauncherSession& launcher) : launcher_(launcher), page_(launcher.driver()) {}

  PageDriver& page() { return page_; }

  // Presses Tab (Shift+Tab with `back`) until the focus is on `name`; every control on the way
  // shows its ring.
  ::testing::AssertionResult tab_to(const std::string& name, bool back = false) {
    std::string passed;
    for (int step = 0; step < 40; ++step) {
      if (auto pressed = page_.press(kTab, back); !pressed) return ::testing::AssertionFailure() << pressed.error();
      const std::string now = page_.focused_name();
      const bool exempt = now == "(body)" || std::find(kNoRing.begin(), kNoRing.end(), now) != kNoRing.end();
      if (!exempt && !ring_shown()) return ::testing::AssertionFailure() << "no focus ring on \"" << now << "\"";
      if (now == name) return ::testing::AssertionSuccess();
      passed += now + " | ";
    }
    return ::testing::AssertionFailure() << "\"" << name << "\" not reached; passed: " << passed;
  }

  bool ring_shown() {
    auto shown = launcher_.driver().execute(
        "const style = getComputedStyle(document.activeElement);"
        "return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;");
    return shown && *shown == true;
  }

  bool focus_inside(const std::string& css) {
    auto inside = launcher_.driver().execute("return !!document.activeElement?.closest(arguments[0]);", json::array({css}));
    return inside && *inside == true;
  }

  // Tab and Shift+Tab, each pressed more often than the layer has controls, never leave it.
  ::testing::AssertionResult tab_stays_in(const std::string& css, int presses = 8) {
    for (const bool back : {false, true}) {
      for (int step = 0; step < presses; ++step) {
        (void)page_.press(kTab, back);
        if (!focus_inside(css)) return ::testing::AssertionFailure() << "Tab left " << css << " for \"" << page_.focused_name() << "\"";
      }
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult type(const std::string& text) {
    for (const char c : text) {
      if (auto pressed = page_.press(std::string(1, c)); !pressed) return ::testing::AssertionFailure() << pressed.error();
    }
    return ::testing::AssertionSuccess();
  }

  // axe-core's critical and serious findings on `screen`, once its animations have ended.
  ::testing::AssertionResult accessible(const std::string& screen) {
    auto settled = page_.wait_until(
        "document.getAnimations().every((animation) => animation.effect?.getTiming().iterations === Infinity)", 10s);
    if (!settled) return ::testing::AssertionFailure() << settled.error();
    auto loaded = launcher_.driver().execute("if (!window.axe) {\n" + axe_script() + "\n}\nreturn !!window.axe;");
    if (!loaded || *loaded != true) return ::testing::AssertionFailure() << "axe-core did not load: " << (loaded ? loaded->dump() : loaded.error());
    auto found = launcher_.driver().execute_async(R"js(
      const done = arguments[arguments.length - 1];
      window.axe.run(document, { resultTypes: ["violations"] }).then(({ violations }) => done(violations
        .filter((violation) => violation.impact === "critical" || violation.impact === "serious")
        .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(" ")).join(", ")}`)),
        (failure) => done([`axe-core failed: ${failure}`]));
    )js");
    if (!found) return ::testing::AssertionFailure() << found.error();
    if (!found->empty()) return ::testing::AssertionFailure() << "axe-core on " << screen << ": " << found->dump(1);
    return ::testing::AssertionSuccess();
  }

 private:
  static const std::string& axe_script() {
    static const std::string script = read_file(std::filesystem::path(VOVIVEREVU_SOURCE_DIR) / "web/node_modules/axe-core/axe.min.js");
    return script;
  }

  LauncherSession& launcher_;
  PageDriver page_;
};

// Notes where the focus goes, for the failure messages.
constexpr const char* kFocusRecorder = R"js(
  window.__focus = [];
  for (const type of ["focusin", "focusout"]) {
    document.addEventListener(type, (event) => window.__focus.push(`${type} ${event.target.outerHTML.slice(0, 60)}`));
  }
  return true;
)js";

// The web view's console errors in the launcher's output.
std::string console_errors(const std::filesystem::path& output) {
  std::istringstream lines(read_file(output));
  std::string errors;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("CONSOLE") != std::string::npos && line.find("ERROR") != std::string::npos) errors += line + "\n";
  }
  return errors;
}

TEST(KeyboardWalk, SignsInPicksAServerLeavesEachDialogLaunchesAndDismissesTheCrash) {
  if (!built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) GTEST_SKIP() << "not built for the fixture services";
  auto services = FixtureServices::start({"--game-exit", "1", "--game-seconds", "4"});
  ASSERT_TRUE(services) << services.error();
  auto started = LauncherSession::start({}, launcher_binary(), true);
  ASSERT_TRUE(started) << started.error();
  LauncherSession& launcher = **started;
  KeyboardWalk walk(launcher);
  PageDriver& page = walk.page();
  const auto log = [&] { return read_file(launcher.log_file()); };
  const auto settled = [&] {
    // A page change animates the old page out, inert, and can follow another.
    std::this_thread::sleep_for(1s);
    return page.wait_until("!document.querySelector('[inert]')", 10s);
  };

  ASSERT_TRUE(succeeded(page.wait_until("document.querySelector('#login-username') && "
                                        "!document.querySelector('[data-testid=loading-overlay]')")))
      << page.text() << "\n" << log();
  ASSERT_TRUE(succeeded(settled()));
  EXPECT_TRUE(walk.accessible("the sign-in page"));
  ASSERT_TRUE(walk.tab_to("Entrez votre nom d'utilisateur."));
  ASSERT_TRUE(walk.type("alice@example.org"));
  ASSERT_TRUE(walk.tab_to("Entrez votre mot de passe."));
  ASSERT_TRUE(walk.type("motdepasse"));
  ASSERT_TRUE(walk.tab_to("Se connecter"));
  ASSERT_TRUE(succeeded(page.press(kEnter)));
  ASSERT_TRUE(succeeded(page.find_with_text("div", "Compte Brinmoor"))) << page.text() << "\n" << log();
  ASSERT_TRUE(succeeded(settled()));
  EXPECT_TRUE(walk.accessible("the confirmation page"));
  ASSERT_TRUE(walk.tab_to("Continuer"));
  ASSERT_TRUE(succeeded(page.press(kEnter)));

  ASSERT_TRUE(succeeded(page.wait_until("location.pathname === '/home/' || location.pathname === '/home'")));
  ASSERT_TRUE(succeeded(page.find_with_text("button", "Lancer")));
  ASSERT_TRUE(succeeded(settled()));
  EXPECT_TRUE(walk.accessible("the server page"));
  ASSERT_TRUE(walk.tab_to("Fabric"));
  ASSERT_TRUE(succeeded(page.press(kEnter)));
  ASSERT_TRUE(succeeded(page.wait_until("[...document.querySelectorAll('h1')].some((h) => h.textContent === 'Fabric')")));
  // The video frame asks only for the sandbox flags the web view knows.
  EXPECT_TRUE(succeeded(page.wait_until("(() => { const frame = document.querySelector('iframe');"
                                        "  return [...frame.sandbox].every((flag) => frame.sandbox.supports(flag)) &&"
                                        "    frame.sandbox.contains('allow-scripts') && frame.sandbox.contains('allow-same-origin'); })()")));

  // The optional mods dialog takes the focus, keeps it, and gives it back on Escape.
  ASSERT_TRUE(walk.tab_to("Mods optionnels"));
  ASSERT_TRUE(succeeded(page.press(kEnter)));
  ASSERT_TRUE(succeeded(page.find_with_text("[role=dialog] h2", "Mods Optionnels")));
  EXPECT_TRUE(walk.focus_inside("[role=dialog]"));
  EXPECT_TRUE(walk.ring_shown());
  EXPECT_TRUE(walk.tab_stays_in("[role=dialog]"));
  EXPECT_TRUE(walk.accessible("the optional mods dialog"));
  EXPECT_TRUE(succeeded(page.screenshot("e2e-keyboard-mods-dialog")));
  ASSERT_TRUE(succeeded(page.press(kEscape)));
  ASSERT_TRUE(succeeded(page.wait_until("!document.querySelector('[data-testid=mods-backdrop]')")));
  EXPECT_EQ(page.focused_name(), "Mods optionnels");

  // The skin dialog lies over everything: Tab never reaches the header behind it.
  ASSERT_TRUE(walk.tab_to("Alice", true));
  ASSERT_TRUE(succeeded(page.press(kEnter)));
  ASSERT_TRUE(succeeded(page.find_with_text("h3", "Comptes")));
  ASSERT_TRUE(walk.tab_to("Changer de skin"));
  ASSERT_TRUE(succeeded(page.press(kEnter)));
  ASSERT_TRUE(succeeded(page.wait_until("document.querySelector('[data-testid=skin-canvas]')")));
  EXPECT_EQ(page.focused_name(), "Choisir un fichier");
  EXPECT_TRUE(walk.tab_stays_in("[data-testid=skin-layer]"));
  EXPECT_TRUE(walk.accessible("the skin dialog"));
  ASSERT_TRUE(succeeded(page.press(kEscape)));
  ASSERT_TRUE(succeeded(page.wait_until("!document.querySelector('[data-testid=skin-layer]')")));
  EXPECT_EQ(page.focused_name(), "Changer de skin");

  // The settings page by the header's link, and back.
  ASSERT_TRUE(walk.tab_to("Paramètres"));
  ASSERT_TRUE(succeeded(page.press(kEnter)));
  ASSERT_TRUE(succeeded(page.wait_until("document.querySelector('[data-testid=memory-amount]')")));
  ASSERT_TRUE(succeeded(settled()));
  EXPECT_TRUE(walk.accessible("the settings page"));
  ASSERT_TRUE(walk.tab_to("Quantité de mémoire"));
  ASSERT_TRUE(succeeded(page.press(kArrowRight)));
  EXPECT_TRUE(succeeded(page.wait_until("document.querySelector('[data-testid=memory-amount]').textContent === '2.5 GB'")));
  ASSERT_TRUE(walk.tab_to("Minecraft en plein écran."));
  EXPECT_TRUE(succeeded(page.screenshot("e2e-keyboard-settings")));
  ASSERT_TRUE(walk.tab_to("Accueil", true));
  ASSERT_TRUE(succeeded(page.press(kEnter)));
  ASSERT_TRUE(succeeded(page.find_with_text("button", "Lancer")));
  ASSERT_TRUE(succeeded(settled()));

  // The launch's overlay holds the keyboard: Shift+Tab then Enter opens nothing behind it.
  ASSERT_TRUE(walk.tab_to("Lancer"));
  ASSERT_TRUE(succeeded(launcher.driver().execute(kFocusRecorder)));
  // The services pause, so that the launch waits on them with its overlay up while the keys are
  // pressed.
  const auto services_pids = descendant_processes("fixture_services");
  ASSERT_FALSE(services_pids.empty());
  for (const pid_t pid : services_pids) ::kill(pid, SIGSTOP);
  const auto focus_moves = [&] { return launcher.driver().execute("return window.__focus;").value_or(json()).dump(1); };
  ASSERT_TRUE(succeeded(page.press(kEnter)));
  ASSERT_TRUE(succeeded(page.wait_until("document.querySelector('[data-testid=loading-overlay]')")))
      << page.focused_name() << "\n" << page.text() << "\n" << log();
  EXPECT_TRUE(succeeded(page.wait_until("document.activeElement.closest('[data-testid=loading-overlay]')", 2s))) << focus_moves();
  for (const auto& [key, back] : {std::pair{kTab, true}, {kEnter, false}, {kTab, false}, {kEnter, false}, {kEscape, false}}) {
    (void)page.press(key, back);
  }
  EXPECT_TRUE(succeeded(page.wait_until("document.activeElement.closest('[data-testid=loading-overlay]')", 1s)))
      << focus_moves();
  EXPECT_TRUE(succeeded(page.wait_until("!location.pathname.includes('settings')", 1s)));
  for (const pid_t pid : services_pids) ::kill(pid, SIGCONT);

  // The game ends with 1: the crash dialog has the focus on "Done", and Escape leaves it.
  auto crash = page.find_with_text("[role=dialog]", "Game crashed!", 120s);
  ASSERT_TRUE(crash) << page.text() << "\n" << log();
  EXPECT_TRUE(succeeded(page.wait_until("document.visibilityState === 'visible'")));
  EXPECT_EQ(page.focused_name(), "Done");
  EXPECT_TRUE(walk.ring_shown());
  EXPECT_TRUE(walk.tab_stays_in("[role=dialog]", 3));
  EXPECT_TRUE(walk.accessible("the crash dialog"));
  EXPECT_TRUE(succeeded(page.screenshot("e2e-keyboard-crash-dialog")));
  ASSERT_TRUE(succeeded(page.press(kEscape)));
  EXPECT_TRUE(succeeded(page.wait_until("!document.querySelector('[role=dialog]')")));
  EXPECT_TRUE(succeeded(page.wait_until("document.activeElement.textContent === 'Lancer' && !document.activeElement.disabled")))
      << focus_moves();

  EXPECT_EQ(console_errors(launcher.output_file()), "");
}

}  // namespace
}  // namespace vv::test
