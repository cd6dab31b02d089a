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

}  // namespace

void forward_console_output(UniqueFd output, const Emitter& emitter) {
  std::string pending;
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(output.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return;  // a failed read ends the forwarding quietly
    if (count == 0) break;
    pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::size_t length = end - start - (end > start && pending[end - 1] == '\r' ? 1 : 0);
      emit_line(emitter, std::string_view(pending).substr(start, length));
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) emit_line(emitter, pending);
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
