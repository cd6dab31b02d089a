#pragma once

#include <nlohmann/json.hpp>

namespace vv {

// The application's own documents (page arguments and answers, the store file, the permission
// table). Objects keep their keys in insertion order, so written JSON follows declaration order;
// a repeated key in parsed text keeps its last occurrence.
using Json = nlohmann::ordered_json;

}  // namespace vv
