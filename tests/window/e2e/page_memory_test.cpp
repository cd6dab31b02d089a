// The page's web process stays the same size while a player repeats an action of the home pages
// (a news turn, a page change, a switch flip, the account menu): its anonymous memory, once it
// holds still after the repeats and a collection of the script's garbage, is at most a little
// above what it was before them: in the first round, or in the next after a step.
#include <gtest/gtest.h>

#include <iostream>
#include <ostream>
#include <string>

#include "window/support/fixture_services.hpp"
#include "window/support/launcher_session.hpp"
#include "window/support/page_actions.hpp"

namespace vv::test {

// gtest names the action in its messages.
void PrintTo(const PageAction& action, std::ostream* out) { *out << action.name; }

namespace {

constexpr long kRepeats = 150;
// Readings after a round move by several megabytes, now and then by a step of about 10 (26.5 MB
// over one round of news turns on a loaded machine), and a page change still keeps 1 to 5 MB per
// hundred; the causes found cost 23 to 57 MB per hundred news turns, page changes or menu openings.
constexpr double kAllowedMbPer100 = 16;
constexpr double kAllowedMb = kAllowedMbPer100 * kRepeats / 100;
// A leak grows in every round and a step comes once, so a round over the allowance is followed by
// a second one, measured from where the first ended.
constexpr int kRounds = 2;

class PageMemory : public ::testing::TestWithParam<PageAction> {};

TEST_P(PageMemory, RepeatedActionsLeaveTheWebProcessSteady) {
  if (!built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE))
    GTEST_SKIP() << "not built for the fixture services";
  auto services = FixtureServices::start();
  ASSERT_TRUE(services) << services.error();
  auto started = LauncherSession::start();
  ASSERT_TRUE(started) << started.error();
  PageDriver page((*started)->driver());
  ASSERT_TRUE(succeeded(sign_in_to_server_page(page)));
  const PageAction& action = GetParam();
  ASSERT_TRUE(succeeded(action.prepare(page)));
  // The first repeats load what the action needs once (pages loaded on first use, pictures).
  ASSERT_TRUE(succeeded(repeat_action(action, page, 10)));
  ASSERT_TRUE(succeeded(press_script_collector(page)));
  double before = settled_web_process_mb(30s);
  std::string rounds;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(succeeded(repeat_action(action, page, kRepeats)));
    ASSERT_TRUE(succeeded(press_script_collector(page)));
    const double after = settled_web_process_mb(30s);
    const std::string reading = action.what + ": " + std::to_string(before) + " MB before " +
                                std::to_string(kRepeats) + " repeats, " + std::to_string(after) +
                                " MB after";
    std::cout << reading << "\n";
    if (after - before <= kAllowedMb) return;
    rounds += "\n" + reading;
    before = after;
  }
  ADD_FAILURE() << "grew by more than " << kAllowedMb << " MB in each of " << kRounds
                << " rounds:" << rounds;
}

INSTANTIATE_TEST_SUITE_P(HomePages, PageMemory, ::testing::ValuesIn(page_actions()),
                         [](const ::testing::TestParamInfo<PageAction>& tried) {
                           return tried.param.name;
                         });

}  // namespace
}  // namespace vv::test
