#pragma once

#include "lib/shell/desktop.hpp"

namespace vv {

// The desktop session through GIO: default programs by address scheme, the file manager through
// its FileManager1 service on the session bus, the user directories of xdg-user-dirs. Test
// builds write the addresses they would open to the file VOVIVEREVU_TEST_OPENED_URLS names,
// when it is set, instead of starting a program.
class GioDesktop final : public Desktop {
 public:
  std::expected<void, std::string> open_address(const std::string& address) override;
  std::expected<void, std::string> reveal_files(const std::vector<std::string>& paths) override;
  std::optional<std::filesystem::path> user_folder(UserFolder folder) override;
};

}  // namespace vv
