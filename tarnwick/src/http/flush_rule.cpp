/*
 * Gathers the paths to flush from two sources, the download jobs and a recursive walk of each
 * unpacked folder.
 */
#include "http/flush_rule.hpp"

namespace tarnwick::http {

namespace fs = std::filesystem;

std::vector<fs::path> files_to_flush(const std::vector<DownloadJob>& jobs, const std::vector<fs::path>& unpacked) {
  std::vector<fs::path> files;
  for (const DownloadJob& job : jobs) {
    if (flushed_before_start(job.sha1)) files.push_back(job.path);
  }
  for (const fs::path& folder : unpacked) {
    std::error_code error;
    // For a missing folder the constructor sets `error` instead of throwing, so the loop body
    // never runs.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      std::error_code entry_error;
      if (it->is_regular_file(entry_error)) files.push_back(it->path());
    }
  }
  return files;
}

}  // namespace tarnwick::http
