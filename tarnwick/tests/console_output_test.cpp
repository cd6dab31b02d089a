#include "minecraft/game_process.hpp"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

using ::testing::ElementsAreArray;

// What a listener of `Console` received.
struct Received {
  std::mutex mutex;
  std::vector<std::size_t> sizes;
  std::string text;  // every text, one after the other
  std::vector<std::string> lines;
};

// Feeds `output` through a pipe, as the game would write it, into `forward_console_output` and
// returns what reached a listener. With `keep_lines` false only the sizes and the joined text
// are kept.
void forward(const std::string& output, Received& received, bool keep_lines = true) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    Emitter emitter;
    emitter.on<EmitterEvent::Console>([&](const ConsoleLine& line) {
      std::lock_guard lock(received.mutex);
      received.sizes.push_back(line.line.size());
      received.text += line.line;
      if (keep_lines) received.lines.push_back(line.line);
    });
    std::thread game([&output, fd = ends[1]] {
      std::string_view rest = output;
      while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(written));
      }
      ::close(fd);
    });
    forward_console_output(UniqueFd(ends[0]), emitter);
    game.join();
  }  // the emitter's last handle goes: every queued event has been delivered
}

std::string repeated(char c, std::size_t count) { return std::string(count, c); }

TEST(ConsoleOutputTest, LinesAndPiecesOfLongLines) {
  constexpr std::size_t kLimit = kConsoleLineLimit;
  const std::string x = repeated('x', kLimit);
  struct Case {
    const char* name;
    std::string output;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"line ends and a last line without one", "first\r\nsecond\n\nbad \xFF byte\na\rb\nlast",
       {"first", "second", "", "bad \xEF\xBF\xBD byte", "a\rb", "last"}},
      {"nothing", "", {}},
      {"a line of the limit, then CR LF", x + "\r\n", {x}},
      {"one byte over the limit", x + "y\n", {x, "y"}},
      {"a character across the limit stays whole", x.substr(1) + "\xC3\xA9z\n", {x.substr(1), "\xC3\xA9z"}},
      {"a carriage return past the limit without a line feed", x + "\ry\n", {x, "\ry"}},
      {"a carriage return past the limit at the end", x + "\r", {x, "\r"}},
      {"three pieces, then normal lines", x + x + "tail\nnext\n", {x, x, "tail", "next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Received received;
    forward(c.output, received);
    EXPECT_THAT(received.lines, ElementsAreArray(c.events));
  }
}

TEST(ConsoleOutputTest, AVeryLongLineWithoutLineFeedGoesOutInBoundedPieces) {
  constexpr std::size_t kSize = 50u << 20;
  const std::string unit = "game output \xC3\xA9\xE2\x82\xAC\r ";  // 2- and 3-byte characters, a lone CR
  std::string output;
  output.reserve(kSize + unit.size());
  while (output.size() < kSize) output += unit;

  Received received;
  forward(output, received, false);
  ASSERT_FALSE(received.sizes.empty());
  EXPECT_LE(*std::max_element(received.sizes.begin(), received.sizes.end()), kConsoleLineLimit);
  EXPECT_GE(received.sizes.size(), output.size() / kConsoleLineLimit);
  EXPECT_TRUE(received.text == output) << "the pieces do not add up to the line";
}

}  // namespace
}  // namespace tarnwick
