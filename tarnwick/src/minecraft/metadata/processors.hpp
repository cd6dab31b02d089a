#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "util/json/codec.hpp"

namespace tarnwick {

// One post-processing step of a mod loader installer: a Java program from a library jar.
struct Processor {
  std::vector<std::string> classpath;  // maven coordinates
  std::vector<std::string> args;       // argument templates ("[coordinate]", "{DATA_KEY}")
  std::optional<std::vector<std::string>> sides;
  std::optional<std::map<std::string, std::string>> outputs;
  std::string jar;  // maven coordinate of the processor's own jar
  bool success = false;  // already run successfully
  bool operator==(const Processor&) const = default;
};

// One value of the installer data map that processor arguments refer to by key.
struct Data {
  std::string client;
  std::string server;
  bool operator==(const Data&) const = default;
};

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct RecordSchema<Processor> {
  static constexpr std::string_view name = "Processor";
  static constexpr auto fields = std::tuple{
      required("classpath", &Processor::classpath),
      required("args", &Processor::args),
      optional("sides", &Processor::sides, Absent::Null),
      optional("outputs", &Processor::outputs, Absent::Null),
      required("jar", &Processor::jar),
      defaulted("success", &Processor::success),
  };
};

template <>
struct RecordSchema<Data> {
  static constexpr std::string_view name = "Data";
  static constexpr auto fields = std::tuple{
      required("client", &Data::client),
      required("server", &Data::server),
  };
};

}  // namespace tarnwick::json
