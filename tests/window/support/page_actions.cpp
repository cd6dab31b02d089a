/*
 * Repeatable page actions for memory checks, the sign-in that comes before them, and the measuring
 * of the web processes. An action's prepare brings the page to its starting place, then
 * repeat_action runs once as often as asked. Each step reads the page's state, clicks, and waits
 * through settled for both the result and the end of the animations, so a repeat starts from a
 * page at rest. Nothing is kept between repeats: the page itself tells where it stands.
 */
#include "window/support/page_actions.hpp"

#include <cmath>
#include <fstream>
#include <thread>

#include "window/support/program.hpp"

namespace vv::test {
namespace {

using Step = std::expected<void, std::string>;

// Drops the value and keeps the error, for waits where only success matters.
Step waited(const std::expected<json, std::string>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  return {};
}

// The pattern strips one trailing slash, so "/home/" and "/home" both count.
constexpr const char* kServerPage =
    "location.pathname.replace(/\\/$/, '') === '/home' && "
    "document.querySelector('button[title=Fabric]') && "
    "!document.querySelector('[data-testid=loading-overlay]')";
constexpr const char* kSettingsPage =
    "location.pathname === '/home/settings' && document.querySelector('[role=switch]')";
constexpr const char* kSettingsLink = "[data-testid=header-own] a[href='/home/settings']";
constexpr const char* kHomeLink = "[data-testid=header-own] a[href='/home']";
constexpr const char* kAccountButton = "[data-testid=header-own] > div:first-child > button";
// The place of the current page's news dot among the dots.
constexpr const char* kCurrentDot =
    "[...document.querySelectorAll('button[aria-current]')].findIndex((dot) => "
    "dot.getAttribute('aria-current') === "
    "'true')";
// A button of the news group that a player can reach.
std::string news_button(const std::string& label) {
  return "button[aria-label=\"" + label + "\"]:not(:disabled)";
}
constexpr const char* kSkinButtonShown =
    "[...document.querySelectorAll('button')].some((b) => b.getAttribute('aria-label') === "
    "'Changer de skin')";
constexpr const char* kAnimationsEnded = "document.getAnimations().length === 0";

// Waits for `expression`, then for the end of the animations it started.
Step settled(PageDriver& page, const std::string& expression) {
  // The order matters: before the result shows, its animations may not have begun, and an empty
  // list would end the wait too early.
  if (auto shown = page.wait_until(expression); !shown) return std::unexpected(shown.error());
  return waited(page.wait_until(kAnimationsEnded));
}

bool holds(PageDriver& page, const std::string& expression) {
  // wait_until returns only truthy values, so a plain false would use up the whole wait. 'no' is
  // truthy and comes back at once, yet differs from true. An error in the end becomes null, which
  // also reads as false.
  return page.wait_until("!!(" + expression + ") || 'no'", 5s).value_or(json()) == true;
}

Step to_server_page(PageDriver& page) {
  if (holds(page, kServerPage)) return {};
  if (auto clicked = page.click(kHomeLink); !clicked) return clicked;
  return settled(page, kServerPage);
}

Step to_settings_page(PageDriver& page) {
  if (holds(page, kSettingsPage)) return {};
  if (auto clicked = page.click(kSettingsLink); !clicked) return clicked;
  return settled(page, kSettingsPage);
}

// Next while there is a next page, then previous back to the first, and so on.
Step turn_news(PageDriver& page) {
  // Both values come from one script call and so describe the same moment. An array is truthy even
  // when the dot's index is 0, which alone would be waited on in vain.
  auto state = page.wait_until(std::string("[") + kCurrentDot + ", !!document.querySelector('" +
                               news_button("Suivant") + "')]");
  if (!state) return std::unexpected(state.error());
  const int current = (*state)[0].get<int>();
  const bool forward = (*state)[1].get<bool>();
  // The direction is chosen anew on each call: forward whenever "Suivant" can be reached,
  // otherwise back. From dot 1 a forward turn waits for dot 2, a backward one for dot 0.
  if (auto clicked = page.click(news_button(forward ? "Suivant" : "Précédent")); !clicked)
    return clicked;
  return settled(page, std::string(kCurrentDot) +
                           " === " + std::to_string(forward ? current + 1 : current - 1));
}

Step change_page(PageDriver& page) {
  // Any page other than the settings page leads to the settings.
  return holds(page, kSettingsPage) ? to_server_page(page) : to_settings_page(page);
}

Step flip_switch(PageDriver& page) {
  // The attribute is text, so an "off" switch gives "false", a non-empty string that ends the wait
  // like "true" does.
  auto before =
      page.wait_until("document.querySelector('[role=switch]').getAttribute('aria-checked')");
  if (!before) return std::unexpected(before.error());
  if (auto clicked = page.click("[role=switch]"); !clicked) return clicked;
  // dump() writes the old value with its quotes, so the comparison reads `!== "false"`, text
  // against text.
  return settled(page, "document.querySelector('[role=switch]').getAttribute('aria-checked') !== " +
                           before->dump());
}

Step open_account_menu(PageDriver& page) {
  if (auto clicked = page.click(kAccountButton); !clicked) return clicked;
  // The same button opens and closes the menu, so the second click has to wait until the menu is
  // seen open.
  if (auto opened = settled(page, kSkinButtonShown); !opened) return opened;
  if (auto clicked = page.click(kAccountButton); !clicked) return clicked;
  return settled(page, std::string("!") + kSkinButtonShown);
}

// What a news turn reads of the page and waits for, without a click: the yardstick of the
// driving itself.
Step read_news(PageDriver& page) {
  auto state = page.wait_until(std::string("[") + kCurrentDot + ", !!document.querySelector('" +
                               news_button("Suivant") + "')]");
  if (!state) return std::unexpected(state.error());
  // Every text includes the empty one, so the first news list found matches.
  if (auto found = page.find_with_text("[data-testid=news-list]", ""); !found)
    return std::unexpected(found.error());
  // The index is the one just read, so an unmoving page passes on the first look and only the cost
  // of asking remains.
  return settled(page, std::string(kCurrentDot) + " === " + std::to_string((*state)[0].get<int>()));
}

}  // namespace

const PageAction& reading_only() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const PageAction action = {"reading", "reading the page, no click", to_server_page,
                                    read_news};
  return action;
}

const std::vector<PageAction>& page_actions() {
  static const std::vector<PageAction> actions = {
      {"news", "news turn", to_server_page, turn_news},
      {"pages", "page change (home <-> settings)", to_server_page, change_page},
      {"switch", "switch flip (settings)", to_settings_page, flip_switch},
      {"menu", "account menu opened and closed", to_server_page, open_account_menu},
  };
  return actions;
}

Step sign_in_to_server_page(PageDriver& page) {
  // The chain stops at the first step that fails. The longer first wait gives the start-up's
  // overlay time to go.
  const bool signed_in = page.wait_until(
                             "document.querySelector('#login-username') && "
                             "!document.querySelector('[data-testid=loading-overlay]')",
                             60s) &&
                         page.type("#login-username", "alice@example.org") &&
                         page.type("#login-password", "motdepasse") &&
                         page.click("button[type=submit]", "Se connecter") &&
                         page.click("a", "Continuer") && settled(page, kServerPage);
  // Reports what the page shows, not which step failed.
  if (!signed_in) return std::unexpected("could not sign in: " + page.text());
  return {};
}

Step repeat_action(const PageAction& action, PageDriver& page, long times) {
  for (long i = 0; i < times; ++i) {
    // prepare is not called here: the page must already be where the action starts. Counting is
    // from zero, so "news 2: ..." names the third repeat.
    if (auto done = action.once(page); !done)
      return std::unexpected(action.name + " " + std::to_string(i) + ": " + done.error());
  }
  return {};
}

std::expected<void, std::string> press_script_collector(PageDriver& page) {
  // Each array has 131072 elements, about 1 MiB at eight bytes apiece, so 96 rounds make about 96
  // MiB. The list is emptied at its fifth array, which leaves one after round 96 and returns 2.
  // The added 1 keeps the result from being 0, which wait_until would take as a reason to run it
  // all again.
  return waited(page.wait_until(R"js((() => {
    let kept = [];
    for (let i = 0; i < 96; ++i) {
      kept.push(new Array(128 * 1024).fill(i));
      if (kept.length > 4) kept = [];
    }
    return kept.length + 1;
  })())js"));
}

double web_process_anonymous_mb() {
  long kib = 0;
  for (const pid_t pid : descendant_processes("WebKitWebProcess")) {
    // A process that has ended in the meantime gives a stream that reads nothing and adds zero.
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
      // stol skips the blanks before the number and stops at the unit. The figures are in kB, so a
      // sum of 2048 returns 2.0.
      if (line.starts_with("Anonymous:")) kib += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return kib / 1024.0;
}

double settled_web_process_mb(std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  double last = web_process_anonymous_mb();
  int still = 0;
  while (still < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1s);
    const double now = web_process_anonymous_mb();
    // Each reading is compared with the one before, and a larger jump starts the count again: 210,
    // 200, 200.3, 200.1 ends at the fourth reading and returns 200.1. A slow drift of under half a
    // megabyte per reading counts as still.
    still = std::abs(now - last) <= 0.5 ? still + 1 : 0;
    last = now;
  }
  return last;
}

}  // namespace vv::test
