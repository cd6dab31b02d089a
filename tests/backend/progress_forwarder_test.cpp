/*
 * Checks how the engine's binary download progress becomes the page's "progress" events.
 * progress_payload turns bytes into JSON, or into nothing when they do not decode, and
 * forward_download_progress emits that JSON or drops the message. forward_progress_of ties the
 * same outcome to an emitter's batch events. The tests go from decoding alone to raw bytes and
 * then to a real emitter, with a RecordingApp keeping what the page would get.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/progress_forwarder.hpp"
#include "minecraft/emitter.hpp"
#include "support/recording_app.hpp"
#include "util/binary_codec.hpp"

namespace vv::commands {
namespace {

using ::testing::ElementsAre;
using tarnwick::Bytes;

// Writes the fields in wire order: path, current, total, kind. The kind is free text here, so a
// case can pass unknown names or broken bytes for the decoder to judge.
Bytes encoded(std::string_view path, std::uint64_t current, std::uint64_t total, std::string_view kind) {
  tarnwick::BinaryWriter writer;
  writer.put_text(path);
  writer.put_u64(current);
  writer.put_u64(total);
  writer.put_text(kind);
  return std::move(writer).take();
}

// The engine's own encoding of path a, current 1, total 2, kind Java.
// The page events as "name payload".
std::vector<std::string> event_lines(const vv::testing::RecordingApp& app) {
  std::vector<std::string> lines;
  for (const auto& event : app.events()) lines.push_back(event.name + " " + event.payload.dump());
  return lines;
}

// Each text is an 8-byte little-endian length and then its bytes; each count is an 8-byte
// little-endian number. The path is at offset 8, the counts at 9 and 17, the kind length at 25 and
// the kind at 33, 37 bytes in all.
const Bytes kJavaExample = {0x01, 0, 0, 0, 0, 0, 0, 0, 'a', 0x01, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0,
                            0,    0, 0, 0, 0x04, 0, 0, 0, 0,   0, 0, 0, 'J', 'a', 'v', 'a'};

// Compares the dumped text rather than parsed values, so the order and spelling of the keys are
// checked too.
TEST(ProgressPayload, DecodesIntoThePageFormKeysInOrder) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* json;
  };
  Bytes trailing = kJavaExample;
  trailing.insert(trailing.end(), {0xFF, 0x00, 0x13});
  const Case cases[] = {
      {"the engine's example", kJavaExample, R"({"current":1,"total":2,"path":"a","fileType":"Java"})"},
      {"a library", encoded("p", 3, 120, "Library"), R"({"current":3,"total":120,"path":"p","fileType":"Library"})"},
      {"an empty path", encoded("", 1, 1, "Custom"), R"({"current":1,"total":1,"path":"","fileType":"Custom"})"},
      {"an unknown kind unchanged", encoded("x", 0, 0, "Other kind"),
       R"({"current":0,"total":0,"path":"x","fileType":"Other kind"})"},
      {"bytes after the kind", trailing, R"({"current":1,"total":2,"path":"a","fileType":"Java"})"},
      {"the largest counts", encoded("é/ü", UINT64_MAX, UINT64_MAX, "Asset"),
       R"({"current":18446744073709551615,"total":18446744073709551615,"path":"é/ü","fileType":"Asset"})"},
      {"quotes and controls stay data", encoded("a\"b\\c\n<script>", 1, 2, "Java"),
       R"({"current":1,"total":2,"path":"a\"b\\c\n<script>","fileType":"Java"})"},
  };
  for (const auto& c : cases) {
    auto payload = progress_payload(c.bytes);
    // Ends the test on a missing payload, because the next line dereferences it.
    ASSERT_TRUE(payload) << c.name;
    EXPECT_EQ(payload->dump(), c.json) << c.name;
  }
}

TEST(ProgressPayload, DropsBytesThatDoNotDecode) {
  // Every cut of the example, inside any field, is dropped.
  for (std::size_t length = 0; length < kJavaExample.size(); ++length) {
    // The lengths run from 0 to 36, so the complete 37 bytes are not among the cuts.
    const Bytes cut(kJavaExample.begin(), kJavaExample.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(progress_payload(cut)) << "cut after " << length << " bytes";
  }
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes huge_length = kJavaExample;
  // Eight 0xFF bytes make the path length 2^64 - 1; an offset plus this length would wrap around
  // to a small number.
  for (int i = 0; i < 8; ++i) huge_length[i] = 0xFF;
  Bytes huge_kind_length = kJavaExample;
  // Offset 32 is the highest byte of the kind length, so 4 becomes 2^63 + 4, which is negative
  // when read as a signed number.
  huge_kind_length[25 + 7] = 0x80;
  const Case cases[] = {
      {"a path that is not UTF-8", encoded("bad \xFF byte", 1, 2, "Java")},
      {"a kind that is not UTF-8", encoded("a", 1, 2, "J\xC3")},
      {"an encoded surrogate", encoded("\xED\xA0\x80", 1, 2, "Java")},
      {"a path length near 2^64", huge_length},
      {"a kind length with the top bit set", huge_kind_length},
  };
  for (const auto& c : cases) EXPECT_FALSE(progress_payload(c.bytes)) << c.name;
}

TEST(ForwardDownloadProgress, EmitsDecodedEventsAndDropsTheOthers) {
  vv::testing::RecordingApp app;
  forward_download_progress(app, encoded("bad \xFF", 1, 2, "Java"));
  forward_download_progress(app, kJavaExample);
  forward_download_progress(app, Bytes{1, 2, 3});
  EXPECT_THAT(event_lines(app),
              ElementsAre(R"(progress {"current":1,"total":2,"path":"a","fileType":"Java"})"));
}

// If the single-file or console event were forwarded as well, the list would hold more than the
// one batch entry.
TEST(ForwardDownloadProgress, ListensToTheEnginesBatchEventsOnly) {
  vv::testing::RecordingApp app;
  {
    tarnwick::Emitter emitter;
    forward_progress_of(emitter, app);
    emitter.emit<tarnwick::EmitterEvent::SingleDownloadProgress>(tarnwick::FileProgress{"f", 10, 20});
    emitter.emit<tarnwick::EmitterEvent::Console>(tarnwick::ConsoleLine{"line"});
    emitter.emit<tarnwick::EmitterEvent::MultipleDownloadProgress>(tarnwick::BatchProgress{"m/x.jar", 2, 5, "Custom"});
  }  // the emitter's listeners have delivered everything once the last handle is gone
  EXPECT_THAT(event_lines(app),
              ElementsAre(R"(progress {"current":2,"total":5,"path":"m/x.jar","fileType":"Custom"})"));
}

}  // namespace
}  // namespace vv::commands
