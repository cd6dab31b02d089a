/*
 * Computes SHA-1 digests of file content as lowercase hexadecimal text. `file_sha1_hex` opens the
 * file, hands the descriptor to `descriptor_sha1_hex` and adds the path to any error. The latter
 * feeds the content piece by piece to an OpenSSL context until the read returns 0. The fetched
 * algorithm is shared by all threads, the read buffer by the calls of one thread.
 */
#include "util/file_sha1.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

namespace tarnwick {
namespace {

constexpr std::size_t kPieceSize = 256 * 1024;

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Each byte gives two digits, high half first: 0xa7 becomes "a7".
std::string to_hex(const unsigned char* bytes, unsigned int size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return out;
}

}  // namespace

std::expected<std::string, std::error_code> descriptor_sha1_hex(int fd) {
  std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
  // Fetched once: looking the algorithm up on every call serialises the threads that hash.
  static EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  if (!context || !sha1 || EVP_DigestInit_ex(context.get(), sha1, nullptr) != 1) {
    return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
  }
  // One buffer per thread: hashing thousands of small files must not clear a new one each time.
  thread_local const std::unique_ptr<unsigned char[]> piece(new unsigned char[kPieceSize]);
  for (;;) {
    const ssize_t count = ::read(fd, piece.get(), kPieceSize);
    if (count < 0) {
      // A signal that interrupts the read is no failure: nothing was taken, so the same read is
      // tried again.
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    if (count == 0) break;
    EVP_DigestUpdate(context.get(), piece.get(), static_cast<std::size_t>(count));
  }
  // Sized for the largest digest OpenSSL has; `size` receives the length really used, 20 for
  // SHA-1.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &size);
  return to_hex(digest.data(), size);
}

Result<std::string> file_sha1_hex(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail_with(TarnwickError::io(std::error_code(errno, std::generic_category()), path));
  // Closes the descriptor on both returns below, as `descriptor_sha1_hex` leaves it open.
  FdCloser closer{fd};
  auto digest = descriptor_sha1_hex(fd);
  if (!digest) return fail_with(TarnwickError::io(digest.error(), path));
  return std::move(*digest);
}

}  // namespace tarnwick
