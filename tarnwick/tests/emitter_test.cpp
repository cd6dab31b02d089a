/*
 * Pins down how events are turned into bytes and how they reach listeners. Payloads become
 * length-prefixed texts and little-endian integers, and decoding must accept exactly that form. An
 * emitter hands the encoded payload to the listeners of that event, away from the emitting call,
 * so the delivery tests collect results in an Inbox and wait for them. Copies of an emitter share
 * listeners, and letting go of the last copy delivers what is still queued. A separate test covers
 * turning file paths into valid UTF-8 text.
 */
#include "minecraft/emitter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "util/path_text.hpp"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Puts the lowest byte first, whatever the machine's own order: 258 gives 2, 1 and six zeros. The
// expected bytes are built with this, independently of encode_payload.
Bytes le64(std::uint64_t value) {
  Bytes bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The 41 bytes are 8 + 4 for the first text, 8 + 8 for the two numbers and 8 + 5 for the last
// text.
TEST(EventPayloadTest, BatchProgressEncodesFieldsInOrderWithLengthPrefixedTexts) {
  const Bytes encoded = encode_payload(BatchProgress{"a/b1", 1, 2, "Asset"});
  EXPECT_EQ(encoded.size(), 41u);
  EXPECT_EQ(encoded, concat({le64(4), text_bytes("a/b1"), le64(1), le64(2), le64(5),
                             text_bytes("Asset")}));
}

TEST(EventPayloadTest, EmptyConsoleLineIsEightZeroBytes) {
  EXPECT_EQ(encode_payload(ConsoleLine{""}), Bytes(8, 0));
}

// Each byte of the first number differs, so a swapped order cannot go unnoticed: it is written
// from 08 down to 01.
TEST(EventPayloadTest, LargeIntegersAreLittleEndian) {
  const Bytes encoded = encode_payload(FileProgress{"", 0x0102030405060708ull, 0xFFull});
  EXPECT_EQ(encoded, concat({le64(0), le64(0x0102030405060708ull), le64(0xFF)}));
}

// A payload has to be used up exactly; one byte too few or too many gives nullopt instead of a
// partial value.
TEST(EventPayloadTest, DecodeReadsBackAndRejectsOtherForms) {
  const BatchProgress progress{"versions/1.20/1.20.jar", 7, 9, "Library"};
  const Bytes encoded = encode_payload(progress);
  EXPECT_EQ(decode_payload<BatchProgress>(encoded), progress);

  Bytes truncated = encoded;
  truncated.pop_back();
  EXPECT_EQ(decode_payload<BatchProgress>(truncated), std::nullopt);
  Bytes longer = encoded;
  longer.push_back(0);
  EXPECT_EQ(decode_payload<BatchProgress>(longer), std::nullopt);
  // The prefix promises 100 bytes of text and none follow, so the length must be checked against
  // what is left before reading.
  EXPECT_EQ(decode_payload<ConsoleLine>(le64(100)), std::nullopt);
}

TEST(EventPayloadTest, EventNames) {
  EXPECT_EQ(event_name(EmitterEvent::MultipleDownloadProgress), "MultipleDownloadProgress");
  EXPECT_EQ(event_name(EmitterEvent::SingleDownloadProgress), "SingleDownloadProgress");
  EXPECT_EQ(event_name(EmitterEvent::Console), "Console");
}

TEST(PathTextTest, IllFormedBytesBecomeReplacementCharacters) {
  // Some literals are split, as in "\xFF" "b", because a hexadecimal escape would otherwise take
  // the following b as one more digit. A cut sequence gives one replacement character, while the
  // three bytes of a surrogate give three.
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain/ascii.txt", "plain/ascii.txt"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                  // truncated sequence: one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_text(std::filesystem::path(c.bytes)), c.text) << c.bytes;
  }
}

// Collects what a listener gets, for waiting on it from the test.
template <class T>
class Inbox {
 public:
  void add(T value) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(value));
    }
    // Notifies after the inner block has released the mutex, so the woken thread need not wait for
    // it again.
    changed_.notify_all();
  }
  // Returns a copy of what has arrived once there are count items, or after ten seconds whatever
  // the number. A missing delivery therefore fails the caller's comparison instead of hanging the
  // test.
  std::vector<T> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return items_.size() >= count; });
    return items_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<T> items_;
};

TEST(EmitterTest, EveryListenerGetsEveryEmissionInOrder) {
  // The listeners hold references to the inboxes. Declared before the emitter, the inboxes are
  // destroyed after it and outlive any call still being delivered.
  Inbox<std::string> first, second;
  Emitter emitter;
  emitter.on<EmitterEvent::Console>([&](const ConsoleLine& line) { first.add(line.line); });
  emitter.on<EmitterEvent::Console>([&](const ConsoleLine& line) { second.add(line.line); });
  std::vector<std::string> lines;
  for (int i = 0; i < 500; ++i) {
    lines.push_back("line " + std::to_string(i));
    emitter.emit<EmitterEvent::Console>(ConsoleLine{lines.back()});
  }
  EXPECT_EQ(first.wait_for(lines.size()), lines);
  EXPECT_EQ(second.wait_for(lines.size()), lines);
}

TEST(EmitterTest, ListenersGetTheEncodedBytesOfTheirOwnEventOnly) {
  Inbox<Bytes> batch;
  Emitter emitter;
  emitter.on_bytes(EmitterEvent::MultipleDownloadProgress, [&](const Bytes& b) { batch.add(b); });
  // Emitted first on purpose: if it reached the wrong listener, it would be in the inbox ahead of
  // the expected bytes.
  emitter.emit<EmitterEvent::SingleDownloadProgress>(FileProgress{"x", 1, 2});
  emitter.emit<EmitterEvent::MultipleDownloadProgress>(BatchProgress{"a/b1", 1, 2, "Asset"});
  EXPECT_THAT(batch.wait_for(1), ElementsAre(encode_payload(BatchProgress{"a/b1", 1, 2, "Asset"})));
}

// The encoder is passed as a function and runs only if the event has a listener, which spares the
// work otherwise. A listener for another event does not count.
TEST(EmitterTest, NothingIsEncodedForAnEventWithoutListener) {
  Emitter emitter;
  emitter.on<EmitterEvent::MultipleDownloadProgress>([](const BatchProgress&) {});
  int encoded = 0;
  emitter.emit_encoded(EmitterEvent::Console, [&] {
    ++encoded;
    return Bytes{};
  });
  emitter.emit_encoded(EmitterEvent::SingleDownloadProgress, [&] {
    ++encoded;
    return Bytes{};
  });
  EXPECT_EQ(encoded, 0);
  emitter.emit_encoded(EmitterEvent::MultipleDownloadProgress, [&] {
    ++encoded;
    return encode_payload(BatchProgress{});
  });
  // Read right after the call without waiting, so the encoder has to run inside emit_encoded
  // itself.
  EXPECT_EQ(encoded, 1);
}

TEST(EmitterTest, AThrowingListenerLosesOnlyItsOwnCall) {
  Inbox<std::string> thrower_saw, other_saw;
  Emitter emitter;
  emitter.on<EmitterEvent::Console>([&](const ConsoleLine& line) {
    thrower_saw.add(line.line);
    if (line.line == "boom") throw std::runtime_error("listener failure");
    // An int is not a std::exception, so a handler for that type alone would let it escape.
    if (line.line == "odd") throw 42;
  });
  emitter.on<EmitterEvent::Console>([&](const ConsoleLine& line) { other_saw.add(line.line); });
  for (const char* line : {"before", "boom", "odd", "after"}) {
    emitter.emit<EmitterEvent::Console>(ConsoleLine{line});
  }
  EXPECT_THAT(thrower_saw.wait_for(4), ElementsAre("before", "boom", "odd", "after"));
  EXPECT_THAT(other_saw.wait_for(4), ElementsAre("before", "boom", "odd", "after"));
}

TEST(EmitterTest, EmitDoesNotWaitForABusyListener) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Atomic, since the listener changes it while the test's own thread reads it.
  std::atomic<int> handled = 0;
  std::atomic<bool> was_released_in_time = true;
  Emitter emitter;
  emitter.on<EmitterEvent::Console>([&](const ConsoleLine&) {
    // The limit keeps a blocking emit from hanging the test: the first emission would stall for
    // ten seconds, clear the flag and so fail the last check.
    if (released.wait_for(10s) != std::future_status::ready) was_released_in_time = false;
    ++handled;
  });
  // The listener is held until after the third emission returns.
  for (int i = 0; i < 3; ++i) emitter.emit<EmitterEvent::Console>(ConsoleLine{"x"});
  EXPECT_EQ(handled.load(), 0);
  // Must come before the last handle goes, because delivering the queue then waits for the
  // listener.
  release.set_value();
  {
    // Assigning a new emitter to the outer variable leaves "last" as the only handle to the old
    // one, so the end of this block is what drops it.
    Emitter last = emitter;
    emitter = Emitter();
  }  // dropping the last handle delivers what is queued
  EXPECT_EQ(handled.load(), 3);
  EXPECT_TRUE(was_released_in_time);
}

// Registers through the copy and emits through the original, so the two must refer to the same
// listeners.
TEST(EmitterTest, CopiesShareTheListeners) {
  Inbox<std::string> inbox;
  Emitter emitter;
  const Emitter copy = emitter;
  copy.on<EmitterEvent::Console>([&](const ConsoleLine& line) { inbox.add(line.line); });
  emitter.emit<EmitterEvent::Console>(ConsoleLine{"through the original"});
  EXPECT_THAT(inbox.wait_for(1), ElementsAre("through the original"));
}

}  // namespace
}  // namespace tarnwick
