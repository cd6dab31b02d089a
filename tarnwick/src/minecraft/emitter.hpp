#pragma once

#include <functional>
#include <memory>

#include "http/progress_sink.hpp"
#include "minecraft/event_payloads.hpp"

namespace tarnwick {

// The engine's event hub: a shared handle (copies share the listeners) to named events whose
// payloads travel binary-encoded.
//
// Every listener has a worker thread of its own that calls it with the emissions in the order
// they were made; `emit` only queues the bytes and never waits for a listener. A listener that
// throws loses that one emission. When the last copy of the handle goes away, the workers
// deliver what is queued and end. The downloads report to it as their progress sink.
class Emitter : public http::ProgressSink {
 public:
  using RawListener = std::function<void(const Bytes& payload)>;

  Emitter();

  // Registers a callback for `Event` that gets the decoded payload record.
  template <EmitterEvent Event, class Callback>
  void on(Callback callback) const {
    on_bytes(Event, [callback = std::move(callback)](const Bytes& bytes) {
      if (auto payload = decode_payload<EventPayload<Event>>(bytes)) callback(*payload);
    });
  }

  // Registers a callback for the encoded payloads of `event`.
  void on_bytes(EmitterEvent event, RawListener listener) const;

  template <EmitterEvent Event>
  void emit(const EventPayload<Event>& payload) const {
    emit_encoded(Event, [&] { return encode_payload(payload); });
  }

  // Emits the bytes that `encode` makes; `encode` runs once, and only when `event` has a
  // listener.
  void emit_encoded(EmitterEvent event, const std::function<Bytes()>& encode) const;

  // http::ProgressSink: SingleDownloadProgress and MultipleDownloadProgress.
  void file_progress(const std::function<http::FileProgress()>& make) const override;
  void batch_progress(const std::function<http::BatchProgress()>& make) const override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tarnwick
