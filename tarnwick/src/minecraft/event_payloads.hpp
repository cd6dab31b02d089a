#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "http/progress_sink.hpp"
#include "util/binary_codec.hpp"

namespace tarnwick {

// The engine's events.
enum class EmitterEvent {
  MultipleDownloadProgress,
  SingleDownloadProgress,
  Console,
};

// The event's name on the wire, e.g. "MultipleDownloadProgress".
std::string_view event_name(EmitterEvent event);

// The downloads' records (http/progress_sink.hpp) are the payloads of their events.
using http::BatchProgress;
using http::FileProgress;

// One line of the game's output, without its line end.
struct ConsoleLine {
  std::string line;
  bool operator==(const ConsoleLine&) const = default;
};

// The fields of each payload in their encoded order.
template <class Payload>
inline constexpr auto payload_fields = nullptr;
template <>
inline constexpr auto payload_fields<BatchProgress> = std::tuple{
    &BatchProgress::path, &BatchProgress::current, &BatchProgress::total, &BatchProgress::kind};
template <>
inline constexpr auto payload_fields<FileProgress> =
    std::tuple{&FileProgress::path, &FileProgress::downloaded, &FileProgress::total};
template <>
inline constexpr auto payload_fields<ConsoleLine> = std::tuple{&ConsoleLine::line};

// The payload record of each event.
template <EmitterEvent Event>
struct EventPayloadOf;
template <>
struct EventPayloadOf<EmitterEvent::MultipleDownloadProgress> {
  using type = BatchProgress;
};
template <>
struct EventPayloadOf<EmitterEvent::SingleDownloadProgress> {
  using type = FileProgress;
};
template <>
struct EventPayloadOf<EmitterEvent::Console> {
  using type = ConsoleLine;
};
template <EmitterEvent Event>
using EventPayload = typename EventPayloadOf<Event>::type;

// The fields one after another: integers as 8 bytes least significant first, texts as an 8-byte
// length followed by their UTF-8 bytes.
template <class Payload>
Bytes encode_payload(const Payload& payload) {
  BinaryWriter writer;
  std::apply(
      [&](auto... field) {
        (
            [&](const auto& value) {
              if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
                writer.put_text(value);
              } else {
                writer.put_u64(value);
              }
            }(payload.*field),
            ...);
      },
      payload_fields<Payload>);
  return std::move(writer).take();
}

// The payload that `encode_payload` wrote; nullopt for bytes of another form.
template <class Payload>
std::optional<Payload> decode_payload(std::span<const std::uint8_t> bytes) {
  BinaryReader reader(bytes);
  Payload payload;
  bool ok = true;
  std::apply(
      [&](auto... field) {
        (
            [&](auto& value) {
              if (!ok) return;
              if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
                auto text = reader.text();
                ok = text.has_value();
                if (ok) value = std::move(*text);
              } else {
                auto number = reader.u64();
                ok = number.has_value();
                if (ok) value = *number;
              }
            }(payload.*field),
            ...);
      },
      payload_fields<Payload>);
  if (!ok || !reader.at_end()) return std::nullopt;
  return payload;
}

}  // namespace tarnwick
