/*
 * Finds an entry of the asset table by its key and unpacks its Brotli data into a string. Decoding
 * runs through two fixed windows: input is copied in piece by piece, output is appended as it
 * appears, and only a stream that ends exactly at the last input byte gives a result.
 */
#include "lib/assets/asset_lookup.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace vv {

std::optional<std::string> decode_brotli(std::span<const unsigned char> stream) {
  constexpr std::size_t kWindow = 4096;
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::array<std::uint8_t, kWindow> in_window{};
  std::array<std::uint8_t, kWindow> out_window{};
  std::string decoded;
  std::size_t consumed = 0;
  std::size_t available_in = 0;
  const std::uint8_t* next_in = in_window.data();
  for (;;) {
    // Refills only once the window is used up, because next_in may still point at unread bytes in
    // it. A 5000-byte stream goes in as 4096 bytes, then 904.
    if (available_in == 0 && consumed < stream.size()) {
      const std::size_t piece = std::min(kWindow, stream.size() - consumed);
      std::copy_n(stream.data() + consumed, piece, in_window.data());
      consumed += piece;
      available_in = piece;
      next_in = in_window.data();
    }
    std::size_t available_out = kWindow;
    std::uint8_t* next_out = out_window.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Appended before the result is looked at, since the call that reports success may also have
    // produced the last bytes.
    decoded.append(reinterpret_cast<const char*>(out_window.data()), kWindow - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean it is not the stream that was stored.
        if (available_in != 0 || consumed != stream.size()) return std::nullopt;
        return decoded;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (consumed == stream.size()) return std::nullopt;  // cut short
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

std::optional<std::string> lookup_asset(AssetTable table, std::string_view key) {
  // A linear search, so the table needs no order; of two equal keys the first would answer.
  const auto entry = std::ranges::find(table, key, &AssetEntry::key);
  if (entry == table.end()) return std::nullopt;
  return decode_brotli(entry->data);
}

}  // namespace vv
