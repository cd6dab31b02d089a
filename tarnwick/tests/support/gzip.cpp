/*
 * Makes compressed bodies for tests and tells whether a request accepts gzip. gzip compresses its
 * input with one deflate call into a buffer of sufficient size. compressed_zeros instead feeds one
 * 1 MiB block of zeros again and again to zlib, Brotli or Zstandard and collects the output
 * through a 64 KiB buffer, so the decoded size is never held in memory. In all three loops the
 * last block carries the finishing operation, without which the stream would have no proper end.
 */
#include "support/gzip.hpp"

#include <brotli/encode.h>
#include <strings.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace tarnwick::testing {

std::string gzip(std::string_view data) {
  z_stream stream{};
  // 15 window bits, +16 for the gzip wrapper.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // The bound depends on the parameters set by deflateInit2, so it is asked for afterwards. It
  // leaves room for the single Z_FINISH call to complete.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  // zlib's input pointer is not const by default, but deflate only reads through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  // total_out is a field of the local struct and remains readable after deflateEnd. The resize
  // cuts the unused part of the bound.
  out.resize(stream.total_out);
  return out;
}

std::string compressed_zeros(std::string_view coding, std::size_t size) {
  const std::string zeros(std::size_t{1} << 20, '\0');
  std::string out;
  char buffer[1 << 16];
  if (coding == "gzip") {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit2 failed");
    // The loop has no condition, so a size of 0 still runs once and ends the stream. A size of 2.5
    // MiB takes steps of 1, 1 and 0.5 MiB; the third brings `left` to 0 and finishes.
    for (std::size_t left = size;;) {
      const std::size_t step = std::min(left, zeros.size());
      left -= step;
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      stream.avail_in = static_cast<uInt>(step);
      int result = Z_OK;
      // A completely filled buffer may mean that more output is waiting, so deflate is called
      // until it leaves some room.
      do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
      } while (stream.avail_out == 0);
      if (left == 0 && result == Z_STREAM_END) break;
    }
    deflateEnd(&stream);
  } else if (coding == "br") {
    BrotliEncoderState* state = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    BrotliEncoderSetParameter(state, BROTLI_PARAM_QUALITY, 5);
    for (std::size_t left = size;;) {
      const std::size_t step = std::min(left, zeros.size());
      left -= step;
      std::size_t in_left = step;
      // The encoder advances this pointer, so each round sets it back to the start of the zeros.
      const auto* in = reinterpret_cast<const std::uint8_t*>(zeros.data());
      const auto operation = left == 0 ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS;
      do {
        std::size_t out_left = sizeof buffer;
        auto* next = reinterpret_cast<std::uint8_t*>(buffer);
        BrotliEncoderCompressStream(state, operation, &in_left, &in, &out_left, &next, nullptr);
        out.append(buffer, sizeof buffer - out_left);
      } while (in_left > 0 || BrotliEncoderHasMoreOutput(state));
      if (left == 0 && BrotliEncoderIsFinished(state)) break;
    }
    BrotliEncoderDestroyInstance(state);
  } else if (coding == "zstd") {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    for (std::size_t left = size;;) {
      const std::size_t step = std::min(left, zeros.size());
      left -= step;
      ZSTD_inBuffer in{zeros.data(), step, 0};
      std::size_t remaining = 0;
      do {
        ZSTD_outBuffer to{buffer, sizeof buffer, 0};
        // With ZSTD_e_end the return value is what still has to be flushed, and 0 means the frame
        // is complete. With ZSTD_e_continue it is just a hint, so the loop then looks at the
        // consumed input alone.
        remaining = ZSTD_compressStream2(context, &to, &in, left == 0 ? ZSTD_e_end : ZSTD_e_continue);
        out.append(buffer, to.pos);
      } while (in.pos < in.size || (left == 0 && remaining != 0));
      if (left == 0) break;
    }
    ZSTD_freeCCtx(context);
  } else {
    throw std::runtime_error("no such coding: " + std::string(coding));
  }
  return out;
}

bool offers_gzip(const Request& request) {
  for (const auto& [name, value] : request.headers) {
    // The value is searched as a substring, so gzip is found anywhere in a list such as "br,
    // gzip".
    if (strcasecmp(name.c_str(), "Accept-Encoding") == 0 && value.find("gzip") != std::string::npos) return true;
  }
  return false;
}

}  // namespace tarnwick::testing
