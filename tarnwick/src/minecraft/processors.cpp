#include "minecraft/processors.hpp"

namespace tarnwick {

Result<> run_installer_processors(const GameConfig&, VersionMeta& meta, const Emitter*) {
  if (meta.processors && !meta.processors->empty()) {
    return fail_with(TarnwickError::fail("installer processors are not supported yet"));
  }
  return {};
}

}  // namespace tarnwick
