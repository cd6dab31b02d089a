/*
 * Turns the engine's binary download records into JSON events for the page. A handler registered
 * on the emitter hands each record's bytes to the decoder, and an event goes out once all four
 * fields have been read.
 */
#include "commands/progress_forwarder.hpp"

#include "util/binary_codec.hpp"
#include "util/utf8.hpp"

namespace vv::commands {
namespace {

std::optional<std::string> utf8_text(tarnwick::BinaryReader& reader) {
  auto text = reader.text();
  if (!text || !tarnwick::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

}  // namespace

std::optional<Json> progress_payload(std::span<const std::uint8_t> bytes) {
  // The reader moves forward with every read, so the reads follow the record's own order: path,
  // current, total, kind. The payload's keys are ordered differently.
  tarnwick::BinaryReader reader(bytes);
  auto path = utf8_text(reader);
  if (!path) return std::nullopt;
  const auto current = reader.u64();
  if (!current) return std::nullopt;
  const auto total = reader.u64();
  if (!total) return std::nullopt;
  auto kind = utf8_text(reader);
  if (!kind) return std::nullopt;

  Json payload = Json::object();
  payload["current"] = *current;
  payload["total"] = *total;
  payload["path"] = std::move(*path);
  payload["fileType"] = std::move(*kind);
  return payload;
}

void forward_download_progress(App& app, std::span<const std::uint8_t> bytes) {
  if (auto payload = progress_payload(bytes)) app.emit("progress", *payload);
}

void forward_progress_of(const tarnwick::Emitter& emitter, App& app) {
  // The handler holds `app` by reference, so `app` must outlive every call of it.
  emitter.on_bytes(tarnwick::EmitterEvent::MultipleDownloadProgress,
                   [&app](const tarnwick::Bytes& bytes) { forward_download_progress(app, bytes); });
}

}  // namespace vv::commands
