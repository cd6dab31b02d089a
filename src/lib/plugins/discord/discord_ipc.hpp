#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vv::discord {

// Frames of the local Discord client's IPC: a little-endian opcode and length, then JSON text.
enum class Opcode : std::uint32_t { Handshake = 0, Frame = 1, Close = 2, Ping = 3, Pong = 4 };

struct Frame {
  Opcode opcode = Opcode::Frame;
  std::string payload;
};

std::string encode_frame(Opcode opcode, std::string_view payload);

// The client's sockets in the order they are tried: discord-ipc-0 to discord-ipc-9 in
// $XDG_RUNTIME_DIR, then $TMPDIR, then /tmp; only sockets that belong to this user.
std::vector<std::filesystem::path> candidate_sockets();

// A connection to the first candidate that accepts one and whose peer runs as this user; -1 when
// there is none. The descriptor is close-on-exec.
int connect_to_client();

// Sends the whole frame; false when the connection is gone.
bool send_frame(int fd, Opcode opcode, std::string_view payload);

// Reads one frame, waiting at most `wait` for it to begin; nullopt on time-out, an error or
// the end of the connection (`closed` tells which).
std::optional<Frame> read_frame(int fd, std::chrono::milliseconds wait, bool& closed);

}  // namespace vv::discord
