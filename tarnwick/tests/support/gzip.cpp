#include "support/gzip.hpp"

#include <strings.h>
#include <zlib.h>

#include <stdexcept>

namespace tarnwick::testing {

std::string gzip(std::string_view data) {
  z_stream stream{};
  // 15 window bits, +16 for the gzip wrapper.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  out.resize(stream.total_out);
  return out;
}

bool offers_gzip(const Request& request) {
  for (const auto& [name, value] : request.headers) {
    if (strcasecmp(name.c_str(), "Accept-Encoding") == 0 && value.find("gzip") != std::string::npos) return true;
  }
  return false;
}

}  // namespace tarnwick::testing
