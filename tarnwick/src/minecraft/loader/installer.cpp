/*
 * Parses installer profile text using the JSON schema declared for `Installer`.
 */
#include "minecraft/loader/installer.hpp"

#include "util/json/document.hpp"

namespace tarnwick {

json::Result<Installer> parse_installer_text(std::string_view text) {
  return json::parse_document<Installer>(text);
}

}  // namespace tarnwick
