/*
 * Decodes compressed response bodies through zlib, brotli or zstd behind one interface.
 * `for_encoding` picks the decoder from the header's value; the caller then repeats `decode` with
 * more input or fresh room until `ended()`. Each decoder keeps its library's state between calls,
 * so a body may arrive cut at any byte.
 */
#include "http/body_decoder.hpp"

#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>

#include <vector>

#include "http/head_parser.hpp"

namespace tarnwick::http {

namespace {

std::string invalid(std::string_view coding) {
  return "the response body is not valid " + std::string(coding) + " data";
}

// gzip and deflate through zlib. A deflate body is meant to be a zlib stream; servers that send
// the bare stream instead are read too, as browsers do.
class ZlibDecoder final : public BodyDecoder {
 public:
  // zlib reads the wrapper from the window bits: 16 added to MAX_WBITS asks for gzip, MAX_WBITS
  // alone for a zlib stream, and a negative value for bare deflate.
  ZlibDecoder(bool gzip, std::string name) : gzip_(gzip), name_(std::move(name)) { start(gzip ? 16 + MAX_WBITS : MAX_WBITS); }
  ~ZlibDecoder() override { inflateEnd(&stream_); }

  std::expected<void, std::string> decode(std::string_view& input, std::string& out, std::size_t room) override {
    const std::size_t before = out.size();
    // The string grows by the whole room so that zlib writes straight into it; the unused tail is
    // cut off below.
    out.resize(before + room);
    const auto run = [&] {
      stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
      stream_.avail_in = static_cast<uInt>(input.size());
      stream_.next_out = reinterpret_cast<Bytef*>(out.data() + before);
      stream_.avail_out = static_cast<uInt>(room);
      return inflate(&stream_, Z_NO_FLUSH);
    };
    int code = run();
    // Only tried once and before any output, since decoded bytes can't be taken back. `input` has
    // not been advanced yet, so the second run reads the same bytes as the first.
    if (code == Z_DATA_ERROR && !gzip_ && !tried_raw_ && stream_.total_out == 0) {
      // Not a zlib stream: the same bytes as a bare deflate stream.
      tried_raw_ = true;
      inflateEnd(&stream_);
      start(-MAX_WBITS);
      code = run();
    }
    input.remove_prefix(input.size() - stream_.avail_in);
    out.resize(out.size() - stream_.avail_out);
    if (code == Z_STREAM_END) ended_ = true;
    // Z_BUF_ERROR only means that no progress was possible without more input or room, so the next
    // call can go on.
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) return std::unexpected(invalid(name_));
    return {};
  }
  bool ended() const override { return ended_; }
  std::string_view name() const override { return name_; }

 private:
  void start(int window_bits) {
    // The old state must have been released with `inflateEnd` first, as this overwrites the
    // pointer to it. Null allocators make zlib use its own.
    stream_ = {};
    inflateInit2(&stream_, window_bits);
  }

  z_stream stream_{};
  bool gzip_;
  bool tried_raw_ = false;
  bool ended_ = false;
  std::string name_;
};

class BrotliDecoder final : public BodyDecoder {
 public:
  BrotliDecoder() : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
  ~BrotliDecoder() override { BrotliDecoderDestroyInstance(state_); }

  std::expected<void, std::string> decode(std::string_view& input, std::string& out, std::size_t room) override {
    // The instance is null when it could not be created; that is reported with the same text as
    // bad data.
    if (!state_) return std::unexpected(invalid(name()));
    const std::size_t before = out.size();
    out.resize(before + room);
    std::size_t in_left = input.size();
    const auto* in = reinterpret_cast<const std::uint8_t*>(input.data());
    std::size_t out_left = room;
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data() + before);
    const auto result = BrotliDecoderDecompressStream(state_, &in_left, &in, &out_left, &next_out, nullptr);
    input.remove_prefix(input.size() - in_left);
    out.resize(out.size() - out_left);
    // The results asking for more input or more output are not errors: they return normally with
    // `ended_` still false.
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::unexpected(invalid(name()));
    if (result == BROTLI_DECODER_RESULT_SUCCESS) ended_ = true;
    return {};
  }
  bool ended() const override { return ended_; }
  std::string_view name() const override { return "br"; }

 private:
  BrotliDecoderState* state_;
  bool ended_ = false;
};

class ZstdDecoder final : public BodyDecoder {
 public:
  // The limit is given as a power of two: 2^23 is 8388608 bytes. A frame that needs a larger
  // window fails in `decode`.
  ZstdDecoder() : stream_(ZSTD_createDStream()) {
    // The window a decoder may need is bounded as curl and browsers bound it (8 MiB).
    if (stream_) ZSTD_DCtx_setParameter(stream_, ZSTD_d_windowLogMax, 23);
  }
  ~ZstdDecoder() override { ZSTD_freeDStream(stream_); }

  std::expected<void, std::string> decode(std::string_view& input, std::string& out, std::size_t room) override {
    if (!stream_) return std::unexpected(invalid(name()));
    const std::size_t before = out.size();
    out.resize(before + room);
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    ZSTD_outBuffer to{out.data() + before, room, 0};
    const std::size_t code = ZSTD_decompressStream(stream_, &to, &in);
    input.remove_prefix(in.pos);
    out.resize(before + to.pos);
    if (ZSTD_isError(code)) return std::unexpected(invalid(name()));
    // 0: a frame has ended and everything of it is out.
    ended_ = code == 0;
    return {};
  }
  bool ended() const override { return ended_; }
  std::string_view name() const override { return "zstd"; }

 private:
  ZSTD_DStream* stream_;
  bool ended_ = false;
};

}  // namespace

std::expected<std::unique_ptr<BodyDecoder>, std::string> BodyDecoder::for_encoding(std::string_view encoding) {
  // Views into the caller's text, valid during this call only; the zlib decoder therefore gets a
  // copy as its name.
  std::vector<std::string_view> codings;
  while (!encoding.empty()) {
    const auto comma = encoding.find(',');
    const std::string_view coding = trim_field(encoding.substr(0, comma));
    // Empty items and "identity" don't count: "gzip,,identity" leaves one coding, while "gzip,br"
    // leaves two and is refused.
    if (!coding.empty() && !same_field_name(coding, "identity")) codings.push_back(coding);
    encoding = comma == std::string_view::npos ? std::string_view() : encoding.substr(comma + 1);
  }
  const auto unsupported = [&] {
    std::string text = "unsupported Content-Encoding:";
    for (const auto coding : codings) text += " " + std::string(coding);
    return std::unexpected(text);
  };
  // A null pointer here is a success meaning that nothing needs decoding, so callers must check
  // the pointer as well as the result.
  if (codings.empty()) return std::unique_ptr<BodyDecoder>();
  if (codings.size() != 1) return unsupported();
  const std::string_view coding = codings.front();
  if (same_field_name(coding, "gzip") || same_field_name(coding, "x-gzip"))
    return std::make_unique<ZlibDecoder>(true, std::string(coding));
  if (same_field_name(coding, "deflate")) return std::make_unique<ZlibDecoder>(false, std::string(coding));
  if (same_field_name(coding, "br")) return std::make_unique<BrotliDecoder>();
  if (same_field_name(coding, "zstd")) return std::make_unique<ZstdDecoder>();
  return unsupported();
}

}  // namespace tarnwick::http
