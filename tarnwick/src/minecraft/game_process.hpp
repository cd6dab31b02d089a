#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "error.hpp"
#include "minecraft/emitter.hpp"
#include "util/child_process.hpp"
#include "util/unique_fd.hpp"

namespace tarnwick {

// The running game, owned by the caller: exit check without waiting, wait, kill. Dropping it
// leaves the game running.
using GameProcess = ChildProcess;

// Creates `game_directory` (with its parents) and starts `java` with `arguments` there, standard
// input and error inherited. With an emitter, the standard output is piped to a background
// reader that reports each line as `Console` until the game closes it; without one it goes to
// /dev/null. `IO` when the folder cannot be made or the program cannot be started.
Result<GameProcess> start_game(const std::filesystem::path& java, const std::vector<std::string>& arguments,
                               const std::filesystem::path& game_directory, const Emitter* emitter);

// The longest text of one `Console` event, in bytes.
inline constexpr std::size_t kConsoleLineLimit = 64 * 1024;

// Reads `output` line by line and emits each line, without its "\n" or "\r\n", as `Console`
// (bytes that are not UTF-8 replaced by U+FFFD); a last line without line end is emitted when
// it is not empty. A line longer than `kConsoleLineLimit` goes out in pieces of at most that
// many bytes, cut between UTF-8 sequences, as it arrives; the reader holds no more than one such
// piece and one read. Returns at the end of the stream or at a read failure, closing `output`.
void forward_console_output(UniqueFd output, const Emitter& emitter);

}  // namespace tarnwick
