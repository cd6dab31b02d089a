#include <fstream>
#include <iterator>

#include "lib/plugins/base64.hpp"
#include "lib/plugins/command_args.hpp"
#include "lib/plugins/dialog/dialog_plugin.hpp"

namespace vv {

Plugin make_fs_plugin(std::shared_ptr<PickedFiles> picked) {
  return Plugin{"fs",
                {{"read_file", [picked](const Json& args, CommandContext&) -> Answer {
                    auto path = required_arg<std::string>(args, "path");
                    if (!path) return reject(path.error());
                    if (!picked->admitted(*path)) return reject("forbidden path: " + *path);
                    std::ifstream file(*path, std::ios::binary);
                    if (!file) return reject("failed to open file at path: " + *path);
                    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                    if (file.bad()) return reject("failed to read file at path: " + *path);
                    return resolve(base64_encode(bytes));
                  }}}};
}

}  // namespace vv
