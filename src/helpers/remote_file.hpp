#pragma once

#include <string>
#include <tuple>

#include "util/json/codec.hpp"

namespace vv {

// One entry of the launcher server's file listing of a profile.
struct RemoteFile {
  std::string path;  // relative to the profile folder, "/" between components
  std::string name;  // the file's name: forms the ".ignored" twin, matched against optional mods
  std::string hash;  // SHA-1 of the content, lowercase hexadecimal, compared as text
};

}  // namespace vv

namespace tarnwick::json {

template <>
struct RecordSchema<vv::RemoteFile> {
  static constexpr std::string_view name = "RemoteFile";
  static constexpr auto fields = std::tuple{
      required("path", &vv::RemoteFile::path),
      required("name", &vv::RemoteFile::name),
      required("hash", &vv::RemoteFile::hash),
  };
};

}  // namespace tarnwick::json
