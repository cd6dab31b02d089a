#include "util/zip.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "util/atomic_file.hpp"
#include "util/path_text.hpp"
#include "util/safe_path.hpp"
#include "util/utf8.hpp"

namespace tarnwick {
namespace {

constexpr std::size_t kCopyPieceSize = 64 * 1024;

// libarchive hands out UTF-8 names only when the thread's character set is UTF-8; in the
// default "C" locale it rejects every name that is not ASCII.
class ScopedUtf8Locale {
 public:
  ScopedUtf8Locale() {
    static const locale_t kUtf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (kUtf8 != static_cast<locale_t>(nullptr)) previous_ = uselocale(kUtf8);
  }
  ~ScopedUtf8Locale() {
    if (previous_ != static_cast<locale_t>(nullptr)) uselocale(previous_);
  }
  ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
  ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

std::error_code errno_code() { return {errno, std::generic_category()}; }

bool is_folder_name(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

class ZipReader {
 public:
  // Opens the file (`IO`) and the archive in it (`Zip`).
  static Result<std::unique_ptr<ZipReader>> open(const std::filesystem::path& path) {
    auto reader = std::unique_ptr<ZipReader>(new ZipReader(path));
    reader->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (reader->fd_ < 0) return fail_with(TarnwickError::io(errno_code(), path));
    return reader;
  }

  ~ZipReader() {
    if (archive_) archive_read_free(archive_);
    if (fd_ >= 0) ::close(fd_);
  }
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Reads the archive's directory. Separate from `open` so that callers order their own steps.
  Result<> start() {
    archive_ = archive_read_new();
    if (!archive_) return fail_with(TarnwickError::io(std::make_error_code(std::errc::not_enough_memory), path_));
    archive_read_support_format_zip_seekable(archive_);
    if (archive_read_open_fd(archive_, fd_, kCopyPieceSize) != ARCHIVE_OK) return zip_error();
    return {};
  }

  // The next entry's raw name, or nothing after the last one.
  Result<std::optional<std::string>> next() {
    const int status = archive_read_next_header(archive_, &entry_);
    if (status == ARCHIVE_EOF) return std::optional<std::string>();
    if (status < ARCHIVE_WARN) return zip_error();
    if (entries_ == limits_.max_entries) {
      return fail_with(TarnwickError::zip("Archive " + path_text(path_) + " holds more than " +
                                          std::to_string(limits_.max_entries) + " entries"));
    }
    ++entries_;
    const char* name = archive_entry_pathname(entry_);
    if (!name) return zip_error();
    return std::optional<std::string>(name);
  }

  // From now on the entries looked at and the content copied count against `limits`.
  void limit(const ExtractLimits& limits) { limits_ = limits; }

  // Streams the current entry's content to `sink(const char*, size_t) -> Result<>`.
  template <class Sink>
  Result<> copy_content(Sink&& sink) {
    if (archive_entry_filetype(entry_) == AE_IFLNK) {
      // The stored content of a link entry is its target; it is written as a plain file.
      const char* target = archive_entry_symlink(entry_);
      const std::string_view text = target ? target : "";
      return counted(sink, text.data(), text.size());
    }
    // libarchive fails to decode an empty LZMA entry; an entry of size 0 has nothing to decode.
    if (archive_entry_size_is_set(entry_) && archive_entry_size(entry_) == 0) return {};
    std::vector<char> piece(kCopyPieceSize);
    for (;;) {
      const la_ssize_t count = archive_read_data(archive_, piece.data(), piece.size());
      if (count == 0) return {};
      if (count < 0) return data_error();
      if (auto written = counted(sink, piece.data(), static_cast<std::size_t>(count)); !written) return written;
    }
  }

  // The current entry's content, named `name` in the error when it passes `max_size`.
  Result<std::string> read_content(std::string_view name, std::uint64_t max_size) {
    const auto too_large = [&] {
      return fail_with(TarnwickError::zip("Entry '" + std::string(name) + "' of archive " + path_text(path_) +
                                          " is larger than " + std::to_string(max_size) + " bytes"));
    };
    // A declared size too large is refused before anything is inflated.
    if (archive_entry_size_is_set(entry_) && archive_entry_size(entry_) > 0 &&
        static_cast<std::uint64_t>(archive_entry_size(entry_)) > max_size) {
      return too_large();
    }
    std::string content;
    auto appended = copy_content([&](const char* data, std::size_t size) -> Result<> {
      if (size > max_size - content.size()) return too_large();
      content.append(data, size);
      return {};
    });
    if (!appended) return fail_with(std::move(appended.error()));
    return content;
  }

  // Writes the current entry to `target` through a temporary sibling file.
  Result<> write_to(const std::filesystem::path& target) {
    auto file = TempSiblingFile::create(target);
    if (!file) return fail_with(std::move(file.error()));
    auto copied = copy_content([&](const char* data, std::size_t size) { return file->write(data, size); });
    if (!copied) return copied;
    return file->commit();
  }

 private:
  explicit ZipReader(std::filesystem::path path) : path_(std::move(path)) {}

  std::string error_text() const {
    const char* text = archive_error_string(archive_);
    return text ? text : "invalid Zip archive";
  }

  std::unexpected<TarnwickError> zip_error() const { return fail_with(TarnwickError::zip(error_text())); }

  // Hands a piece to `sink` unless it takes the content past the limit.
  template <class Sink>
  Result<> counted(Sink& sink, const char* data, std::size_t size) {
    if (size > limits_.max_bytes - content_) {
      return fail_with(TarnwickError::zip("Archive " + path_text(path_) + " unpacks to more than " +
                                          std::to_string(limits_.max_bytes) + " bytes"));
    }
    content_ += size;
    return sink(data, size);
  }

  // Content that cannot be decoded: an unsupported method or encryption is the archive's
  // business, damaged data an I/O failure.
  std::unexpected<TarnwickError> data_error() const {
    const std::string text = error_text();
    if (archive_entry_is_encrypted(entry_) || text.starts_with("Unsupported")) {
      return fail_with(TarnwickError::zip(text));
    }
    return fail_with(TarnwickError::io(IoError{std::make_error_code(std::errc::io_error), path_, text}));
  }

  ScopedUtf8Locale locale_;
  std::filesystem::path path_;
  int fd_ = -1;
  struct archive* archive_ = nullptr;
  struct archive_entry* entry_ = nullptr;
  ExtractLimits limits_;
  std::uint64_t entries_ = 0;
  std::uint64_t content_ = 0;
};

Result<std::unique_ptr<ZipReader>> open_started(const std::filesystem::path& archive,
                                                const ExtractLimits& limits = {}) {
  auto reader = ZipReader::open(archive);
  if (!reader) return reader;
  if (auto started = (*reader)->start(); !started) return fail_with(std::move(started.error()));
  (*reader)->limit(limits);
  return reader;
}

TarnwickError missing_file(std::string_view name) {
  return TarnwickError::not_found("File '" + std::string(name) + "' in the ZIP archive");
}

// Where an entry named `name` lands below `destination` (on it when nothing of the name remains).
std::filesystem::path below(const std::filesystem::path& destination, std::string_view name) {
  const auto relative = safe_relative_path(name);
  return relative.empty() ? destination : destination / relative;
}

// Writes the current entry at `target`: a folder, or a file whose folders are made first.
Result<> place_entry(ZipReader& reader, std::string_view name, const std::filesystem::path& target) {
  if (is_folder_name(name)) return create_folders(target);
  if (auto made = create_folders(target.parent_path()); !made) return made;
  return reader.write_to(target);
}

std::vector<std::string_view> components(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/') {
      const auto part = text.substr(start, i - start);
      if (!part.empty() && part != ".") parts.push_back(part);
      start = i + 1;
    }
  }
  return parts;
}

// `name` with the components of `folder` removed from its front.
Result<std::string> strip_folder(std::string_view name, std::string_view folder) {
  const auto name_parts = components(name);
  const auto folder_parts = components(folder);
  if (folder_parts.size() > name_parts.size()) return fail_with(TarnwickError::strip_prefix());
  for (std::size_t i = 0; i < folder_parts.size(); ++i) {
    if (name_parts[i] != folder_parts[i]) return fail_with(TarnwickError::strip_prefix());
  }
  std::string rest;
  for (std::size_t i = folder_parts.size(); i < name_parts.size(); ++i) {
    if (!rest.empty()) rest += '/';
    rest += name_parts[i];
  }
  return rest;
}

std::string_view without_leading_slashes(std::string_view text) {
  while (text.starts_with('/')) text.remove_prefix(1);
  return text;
}

}  // namespace

Result<> extract_zip_to_dir(const std::filesystem::path& archive, const std::filesystem::path& destination,
                            const ExtractLimits& limits) {
  auto reader = ZipReader::open(archive);
  if (!reader) return fail_with(std::move(reader.error()));
  if (auto made = create_folders(destination); !made) return made;
  if (auto started = (*reader)->start(); !started) return started;
  (*reader)->limit(limits);
  for (;;) {
    auto name = (*reader)->next();
    if (!name) return fail_with(std::move(name.error()));
    if (!*name) return {};
    if (auto placed = place_entry(**reader, **name, below(destination, **name)); !placed) return placed;
  }
}

Result<std::string> read_zip_entry(const std::filesystem::path& archive, std::string_view name,
                                   std::uint64_t max_size) {
  auto reader = open_started(archive);
  if (!reader) return fail_with(std::move(reader.error()));
  for (;;) {
    auto entry = (*reader)->next();
    if (!entry) return fail_with(std::move(entry.error()));
    if (!*entry) return fail_with(missing_file(name));
    if (**entry != name) continue;
    auto content = (*reader)->read_content(name, max_size);
    if (content && !is_valid_utf8(*content)) return fail_with(TarnwickError::io(IoError::invalid_utf8(archive)));
    return content;
  }
}

Result<> extract_zip_file(const std::filesystem::path& archive, std::string_view name,
                          const std::filesystem::path& destination_file, const ExtractLimits& limits) {
  auto reader = open_started(archive, limits);
  if (!reader) return fail_with(std::move(reader.error()));
  if (destination_file.has_parent_path()) {
    if (auto made = create_folders(destination_file.parent_path()); !made) return made;
  }
  for (;;) {
    auto entry = (*reader)->next();
    if (!entry) return fail_with(std::move(entry.error()));
    if (!*entry) return fail_with(missing_file(name));
    if (**entry == name) return (*reader)->write_to(destination_file);
  }
}

Result<> extract_zip_dir(const std::filesystem::path& archive, std::string_view folder,
                         const std::filesystem::path& destination, const ExtractLimits& limits) {
  auto reader = open_started(archive, limits);
  if (!reader) return fail_with(std::move(reader.error()));
  if (auto made = create_folders(destination); !made) return made;

  const std::string_view wanted = without_leading_slashes(folder);
  bool found = false;
  for (;;) {
    auto entry = (*reader)->next();
    if (!entry) return fail_with(std::move(entry.error()));
    if (!*entry) break;
    const std::string_view name = without_leading_slashes(**entry);
    const bool belongs =
        name == wanted || (name.starts_with(wanted) && name.substr(wanted.size()).starts_with('/'));
    if (!belongs) continue;
    found = true;
    auto rest = strip_folder(name, wanted);
    if (!rest) return fail_with(std::move(rest.error()));
    if (auto placed = place_entry(**reader, **entry, below(destination, *rest)); !placed) return placed;
  }
  if (!found) return fail_with(TarnwickError::not_found("Directory '" + std::string(folder) + "' in the ZIP archive"));
  return {};
}

}  // namespace tarnwick
