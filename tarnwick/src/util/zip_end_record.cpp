/*
 * Recognises a complete ZIP file from its tail alone. It tries the last 22 bytes first, then
 * rereads a tail long enough for the largest comment and scans it backwards for a record whose
 * lengths fit the file size.
 */
#include "util/zip_end_record.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

namespace tarnwick {
namespace {

constexpr std::string_view kSignature = "PK\x05\x06";
constexpr std::uint64_t kRecordSize = 22;
constexpr std::uint64_t kMaxComment = 0xFFFF;
constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;  // the field is in the ZIP64 record instead

// The last byte is the most significant: 34 12 with width 2 gives 0x1234. A width above 4 would
// overflow the result.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

bool read_at(int fd, std::uint64_t offset, std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR) continue;
    // Zero means the file ended before `size` promised; short reads just continue the loop.
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

// Whether `tail`, the last bytes of a file of `size` bytes, holds an end record at `at`.
bool end_record_at(std::string_view tail, std::size_t at, std::uint64_t size) {
  if (tail.substr(at, kSignature.size()) != kSignature) return false;
  const std::uint64_t record_offset = size - (tail.size() - at);
  // The comment length must account for every remaining byte: a record at 70 in a 100-byte file
  // needs a comment of 8. This rules out chance signatures.
  if (record_offset + kRecordSize + little_endian(tail, at + 20, 2) != size) return false;
  const std::uint32_t directory_size = little_endian(tail, at + 12, 4);
  const std::uint32_t directory_offset = little_endian(tail, at + 16, 4);
  if (directory_size == kZip64Marker || directory_offset == kZip64Marker) return true;
  // Widened to 64 bits so that the sum cannot wrap.
  return std::uint64_t{directory_offset} + directory_size <= record_offset;
}

}  // namespace

bool has_zip_end_record(int fd, std::uint64_t size) {
  if (size < kRecordSize) return false;
  // Most archives have no comment: the record is the last 22 bytes.
  std::string tail(kRecordSize, '\0');
  if (!read_at(fd, size - kRecordSize, tail)) return false;
  if (end_record_at(tail, 0, size)) return true;
  tail.assign(std::min(size, kRecordSize + kMaxComment), '\0');
  if (!read_at(fd, size - tail.size(), tail)) return false;
  // Starts at the last offset with room for a whole record: 8 for a 30-byte tail.
  for (std::size_t at = tail.size() - kRecordSize + 1; at-- > 0;) {
    if (end_record_at(tail, at, size)) return true;
  }
  return false;
}

}  // namespace tarnwick
