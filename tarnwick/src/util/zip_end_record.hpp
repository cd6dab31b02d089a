#pragma once

#include <cstdint>

namespace tarnwick {

// Whether the file open at `fd`, `size` bytes long, ends with a ZIP archive's end record (the end
// of central directory record, its comment reaching exactly to the end of the file, its central
// directory lying before it), as a complete archive does and one cut short does not. Reads at
// most the last 64 KiB of the file, usually 22 bytes; a failed read counts as no.
bool has_zip_end_record(int fd, std::uint64_t size);

}  // namespace tarnwick
