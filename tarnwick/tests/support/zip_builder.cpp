/*
 * Builds ZIP archives in memory, byte by byte, and writes each to disk in one go. Every entry is
 * first compressed by the method it names; its local header and data then go to the archive
 * buffer, while its central record, which points back at that local header, goes to a second
 * buffer. Once the last entry is in, the second buffer is appended to the first and the end record
 * closes the archive. Size and offset fields are 32 bits wide and counts and name lengths 16, so
 * entries must fit those ranges. A failing compressor throws before the output file is opened.
 */
#include "support/zip_builder.hpp"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <fstream>
#include <stdexcept>

namespace tarnwick::testing {
namespace {

// ZIP numbers are little-endian, so the low byte goes first whatever the host's byte order: 0x031e
// is stored as 1e 03.
void put16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value & 0xffff));
  put16(out, static_cast<std::uint16_t>(value >> 16));
}

std::string deflate_raw(const std::string& input) {
  z_stream stream{};
  // Negative window bits ask zlib for a bare deflate stream, without the zlib header and checksum,
  // which is the form ZIP method 8 holds.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // With room for the worst case, a single deflate call can finish the stream; any result but
  // Z_STREAM_END counts as a failure.
  std::string out(deflateBound(&stream, input.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string bzip2(const std::string& input) {
  // The bound libbzip2 asks for: 1 percent plus 600 bytes on top, so 1000 bytes of input get 1610.
  // The call takes `size` as the capacity and leaves the compressed length in it.
  unsigned int size = static_cast<unsigned int>(input.size() + input.size() / 100 + 600);
  std::string out(size, '\0');
  if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(input.data()),
                               static_cast<unsigned int>(input.size()), 9, 0, 0) != BZ_OK) {
    throw std::runtime_error("bzip2");
  }
  out.resize(size);
  return out;
}

// Expects a stream whose encoder is already set up, and ends it after success. There is one
// lzma_code call and no loop, so output that outgrows the input's size plus 1024 bytes doesn't
// reach LZMA_STREAM_END and throws.
std::string run_lzma(lzma_stream& stream, const std::string& input) {
  std::string out(input.size() + 1024, '\0');
  stream.next_in = reinterpret_cast<const uint8_t*>(input.data());
  stream.avail_in = input.size();
  stream.next_out = reinterpret_cast<uint8_t*>(out.data());
  stream.avail_out = out.size();
  if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END) throw std::runtime_error("lzma_code");
  out.resize(stream.total_out);
  lzma_end(&stream);
  return out;
}

// The ZIP form of method 14: version, properties size, LZMA properties, raw stream with end mark.
std::string lzma_zip(const std::string& input) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  // The LZMA_VLI_UNKNOWN entry ends the chain; liblzma reads filters until it meets it.
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  std::uint8_t properties[5];
  if (lzma_properties_encode(filters, properties) != LZMA_OK) throw std::runtime_error("lzma properties");
  lzma_stream stream = LZMA_STREAM_INIT;
  // A raw encoder writes no header of its own, so the decoder settings have to be put in front by
  // hand below: 2 version bytes, 2 length bytes and 5 property bytes, 9 in all.
  if (lzma_raw_encoder(&stream, filters) != LZMA_OK) throw std::runtime_error("lzma_raw_encoder");
  std::string out;
  out.push_back(9);
  out.push_back(20);
  put16(out, 5);
  out.append(reinterpret_cast<const char*>(properties), 5);
  return out + run_lzma(stream, input);
}

std::string xz(const std::string& input) {
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_easy_encoder(&stream, 6, LZMA_CHECK_CRC64) != LZMA_OK) throw std::runtime_error("lzma_easy_encoder");
  return run_lzma(stream, input);
}

std::string zstd(const std::string& input) {
  std::string out(ZSTD_compressBound(input.size()), '\0');
  const auto size = ZSTD_compress(out.data(), out.size(), input.data(), input.size(), 3);
  if (ZSTD_isError(size)) throw std::runtime_error("zstd");
  out.resize(size);
  return out;
}

std::string compress(const ZipEntrySpec& entry) {
  switch (entry.method) {
    case ZipMethod::Stored:
    case ZipMethod::Deflate64: return entry.content;
    case ZipMethod::Deflate: return deflate_raw(entry.content);
    case ZipMethod::Bzip2: return bzip2(entry.content);
    case ZipMethod::Lzma: return lzma_zip(entry.content);
    case ZipMethod::Zstd: return zstd(entry.content);
    case ZipMethod::Xz: return xz(entry.content);
  }
  // Reached only by a value outside the enum, since each enumerator returns above.
  throw std::runtime_error("unknown method");
}

}  // namespace

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntrySpec>& entries) {
  std::string archive;
  std::string directory;
  for (const auto& entry : entries) {
    const std::string data = compress(entry);
    // ZIP defines the CRC over the uncompressed bytes, so it is taken from the content and not
    // from `data`.
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
    // XOR with a non-zero constant changes every value, so the stored CRC is wrong for any
    // content.
    if (entry.corrupt_crc) crc ^= 0xdeadbeef;
    std::uint16_t flags = entry.utf8_flag ? 0x0800 : 0;
    if (entry.method == ZipMethod::Lzma) flags |= 0x0002;  // end-of-stream marker present
    const bool folder = !entry.name.empty() && entry.name.back() == '/';
    // Taken before the local header is appended, so it is where that header starts: 0 for the
    // first entry.
    const auto offset = static_cast<std::uint32_t>(archive.size());

    // Local and central headers share this run of fields in the same order. Writing both from one
    // place keeps them in agreement, also when the CRC or the declared size is deliberately wrong.
    auto common = [&](std::string& out) {
      put16(out, 63);  // version needed
      put16(out, flags);
      put16(out, static_cast<std::uint16_t>(entry.method));
      put16(out, 0);       // time
      put16(out, 0x5a21);  // date
      put32(out, crc);
      put32(out, static_cast<std::uint32_t>(data.size()));
      put32(out, entry.declared_size.value_or(static_cast<std::uint32_t>(entry.content.size())));
      put16(out, static_cast<std::uint16_t>(entry.name.size()));
      put16(out, 0);  // extra length
    };
    put32(archive, 0x04034b50);
    common(archive);
    archive += entry.name;
    archive += data;

    put32(directory, 0x02014b50);
    // The high byte 3 names Unix as the host system, which tells readers to take the upper half of
    // the external attributes as a file mode.
    put16(directory, 0x031e);  // made by: unix
    common(directory);
    put16(directory, 0);  // comment length
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    // The upper 16 bits are the Unix mode, a directory with 0755 or a regular file with 0644; 0x10
    // is the DOS directory bit.
    put32(directory, folder ? (040755u << 16) | 0x10 : (0100644u << 16));
    put32(directory, offset);
    directory += entry.name;
  }
  // Must be read before the directory is appended, or it would point at the directory's end.
  const auto directory_offset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  put32(archive, 0x06054b50);
  put16(archive, 0);
  put16(archive, 0);
  // The count is stored twice: entries on this disk and entries in total, which agree in a
  // single-disk archive.
  put16(archive, static_cast<std::uint16_t>(entries.size()));
  put16(archive, static_cast<std::uint16_t>(entries.size()));
  put32(archive, static_cast<std::uint32_t>(directory.size()));
  put32(archive, directory_offset);
  put16(archive, 0);

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
  // A failed open is caught here too, as the stream stays in its failed state through the write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tarnwick::testing
