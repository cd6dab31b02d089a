#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "lib/json.hpp"
#include "lib/shell/app.hpp"
#include "minecraft/emitter.hpp"

namespace vv::commands {

// The page's "progress" payload from the engine's MultipleDownloadProgress bytes:
// {"current", "total", "path", "fileType"} in that order. Bytes after the kind are ignored;
// nullopt when a field runs past the end or a text is not UTF-8.
std::optional<Json> progress_payload(std::span<const std::uint8_t> bytes);

// Sends the decoded payload to the page as "progress"; bytes that do not decode are dropped.
void forward_download_progress(App& app, std::span<const std::uint8_t> bytes);

// Registers `forward_download_progress` on `emitter` for MultipleDownloadProgress.
void forward_progress_of(const tarnwick::Emitter& emitter, App& app);

}  // namespace vv::commands
