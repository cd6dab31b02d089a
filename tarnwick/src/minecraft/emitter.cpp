/*
 * Delivers events to listeners without making the sender wait for them to run. Registering a
 * listener starts a thread with its own queue; emitting encodes the payload once and puts a copy
 * into the queue of each listener of that event. Each thread takes its payloads in the order they
 * were queued. When the last holder of the shared state goes, every worker is told to finish and
 * delivers what is still queued.
 */
#include "minecraft/emitter.hpp"

#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

namespace tarnwick {

namespace {

// One listener with its own thread and queue of payloads.
class ListenerWorker {
 public:
  explicit ListenerWorker(Emitter::RawListener listener) : listener_(std::move(listener)) {}

  static std::shared_ptr<ListenerWorker> start(Emitter::RawListener listener) {
    auto worker = std::make_shared<ListenerWorker>(std::move(listener));
    // The thread owns a reference too, so the worker stays alive until its thread ends.
    worker->thread_ = std::thread([worker] { worker->run(); });
    return worker;
  }

  void push(Bytes payload) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(payload));
    }
    ready_.notify_one();
  }

  // Lets the worker deliver what is queued and waits for it to end.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex so that the worker cannot miss it between testing its condition and
      // going to sleep.
      closing_ = true;
    }
    ready_.notify_one();
    if (thread_.get_id() == std::this_thread::get_id()) {
      // A thread cannot join itself. The reference held by the thread's own function keeps the
      // worker alive until run returns.
      thread_.detach();  // the last handle was dropped by this listener itself
    } else {
      thread_.join();
    }
  }

 private:
  void run() {
    for (;;) {
      Bytes payload;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        // An empty queue after the wait means closing. While payloads remain they are delivered
        // first, even when closing_ is already set.
        if (queue_.empty()) return;
        payload = std::move(queue_.front());
        queue_.pop_front();
      }
      // The lock is released by now, so a slow listener does not block push. An exception leaving
      // the thread's function would end the process, so it is logged and the next payload follows.
      try {
        listener_(payload);
      } catch (const std::exception& e) {
        spdlog::warn("Event listener failed: {}", e.what());
      } catch (...) {
        spdlog::warn("Event listener failed");
      }
    }
  }

  Emitter::RawListener listener_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Bytes> queue_;
  bool closing_ = false;
  std::thread thread_;
};

// Has to be greater than the largest EmitterEvent value, because events index the array without a
// bounds check.
constexpr std::size_t kEventCount = 3;

}  // namespace

struct Emitter::State {
  std::mutex mutex;
  std::array<std::vector<std::shared_ptr<ListenerWorker>>, kEventCount> listeners;

  // Blocks until each listener has worked through its queue, one worker after another, except for
  // a listener whose own thread runs this.
  ~State() {
    for (auto& workers : listeners) {
      for (auto& worker : workers) worker->finish();
    }
  }
};

Emitter::Emitter() : state_(std::make_shared<State>()) {}

void Emitter::on_bytes(EmitterEvent event, RawListener listener) const {
  auto worker = ListenerWorker::start(std::move(listener));
  std::lock_guard lock(state_->mutex);
  state_->listeners[static_cast<std::size_t>(event)].push_back(std::move(worker));
}

void Emitter::emit_encoded(EmitterEvent event, const std::function<Bytes()>& encode) const {
  // Held during encoding and queuing, so concurrent events reach all listeners in the same order.
  // The mutex is not recursive, so encode must not emit or register on the same emitter.
  std::lock_guard lock(state_->mutex);
  const auto& workers = state_->listeners[static_cast<std::size_t>(event)];
  // Without a listener the payload is never built, which is why callers pass a function instead of
  // a finished value.
  if (workers.empty()) return;
  const Bytes payload = encode();
  for (const auto& worker : workers) worker->push(payload);
}

void Emitter::file_progress(const std::function<http::FileProgress()>& make) const {
  // make is called inside the encoder, so it too runs only when someone listens, and once however
  // many do.
  emit_encoded(EmitterEvent::SingleDownloadProgress, [&make] { return encode_payload(make()); });
}

void Emitter::batch_progress(const std::function<http::BatchProgress()>& make) const {
  emit_encoded(EmitterEvent::MultipleDownloadProgress, [&make] { return encode_payload(make()); });
}

}  // namespace tarnwick
