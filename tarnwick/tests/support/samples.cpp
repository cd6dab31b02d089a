/*
 * Finds the sample documents, reads whole files as bytes and manages a temporary folder for the
 * length of a scope.
 */
#include "support/samples.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarnwick::testing {

std::filesystem::path samples_dir() {
  // The environment wins over the path compiled in, and the relative fallback depends on the
  // working directory.
  if (const char* dir = std::getenv("TARNWICK_SAMPLES_DIR")) return dir;
#ifdef TARNWICK_SAMPLES_DIR
  return TARNWICK_SAMPLES_DIR;
#else
  return "tarnwick/tests/data";
#endif
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so the pattern must be a writable
  // string.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tarnwick::testing
