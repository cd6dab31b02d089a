#include "minecraft/game_process.hpp"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <thread>

#include <spdlog/spdlog.h>

#include "util/atomic_file.hpp"
#include "util/utf8.hpp"

namespace tarnwick {
namespace {

void emit_line(const Emitter& emitter, std::string_view line) {
  emitter.emit<EmitterEvent::Console>(ConsoleLine{utf8_lossy(line)});
}

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Where a line that has outgrown the limit is cut: at the limit, or up to three bytes before it
// so that a UTF-8 sequence stays whole.
std::size_t cut_point(std::string_view line) {
  std::size_t cut = kConsoleLineLimit;
  for (int back = 0; back < 3 && is_utf8_continuation(line[cut]) && cut > 1; ++back) --cut;
  return is_utf8_continuation(line[cut]) ? kConsoleLineLimit : cut;
}

// The line being read: grows by the bytes read, and forwards its front whenever it outgrows the
// limit.
class PendingLine {
 public:
  explicit PendingLine(const Emitter& emitter) : emitter_(emitter) {}

  void add(std::string_view bytes) {
    bytes_.append(bytes);
    forward_beyond_limit(true);
  }

  // Forwards the line that a line feed ends, without a carriage return before it.
  void end_line() {
    if (bytes_.ends_with('\r')) bytes_.pop_back();
    emit_line(emitter_, bytes_);
    bytes_.clear();
  }

  // Forwards the last line, which no line feed ends, when it holds anything.
  void end_stream() {
    forward_beyond_limit(false);
    if (!bytes_.empty()) emit_line(emitter_, bytes_);
  }

 private:
  // Forwards pieces from the front while the line is longer than the limit; with `line_may_go_on`
  // a carriage return just past the limit waits, as a line feed may follow it.
  void forward_beyond_limit(bool line_may_go_on) {
    while (bytes_.size() > kConsoleLineLimit &&
           !(line_may_go_on && bytes_.size() == kConsoleLineLimit + 1 && bytes_.back() == '\r')) {
      const std::size_t cut = cut_point(bytes_);
      emit_line(emitter_, std::string_view(bytes_).substr(0, cut));
      bytes_.erase(0, cut);
    }
  }

  const Emitter& emitter_;
  std::string bytes_;
};

}  // namespace

void forward_console_output(UniqueFd output, const Emitter& emitter) {
  PendingLine line(emitter);
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(output.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return;  // a failed read ends the forwarding quietly
    if (count == 0) break;
    // Line ends are looked for in the bytes just read only.
    std::string_view fresh(buffer, static_cast<std::size_t>(count));
    for (std::size_t end; (end = fresh.find('\n')) != std::string_view::npos; fresh.remove_prefix(end + 1)) {
      line.add(fresh.substr(0, end));
      line.end_line();
    }
    line.add(fresh);
  }
  line.end_stream();
}

Result<GameProcess> start_game(const std::filesystem::path& java, const std::vector<std::string>& arguments,
                               const std::filesystem::path& game_directory, const Emitter* emitter) {
  if (auto made = create_folders(game_directory); !made) return fail_with(std::move(made.error()));

  auto started = start_child(ChildSpec{
      .program = java,
      .arguments = arguments,
      .working_dir = game_directory,
      .input = ChildStream::Inherit,
      .output = emitter ? ChildStream::Pipe : ChildStream::Null,
      .error = ChildStream::Inherit,
  });
  if (!started) return fail_with(std::move(started.error()));
  if (!emitter) return std::move(started->process);
  if (!started->output) return fail_with(TarnwickError::take("Child -> stdout"));

  try {
    // The reader keeps its own handle on the emitter and is never joined.
    std::thread([output = std::move(started->output), emitter = *emitter]() mutable {
      try {
        forward_console_output(std::move(output), emitter);
      } catch (const std::exception& e) {
        spdlog::warn("Console forwarding stopped: {}", e.what());
      }
    }).detach();
  } catch (const std::system_error& e) {
    spdlog::warn("Console forwarding not started: {}", e.what());
  }
  return std::move(started->process);
}

}  // namespace tarnwick
