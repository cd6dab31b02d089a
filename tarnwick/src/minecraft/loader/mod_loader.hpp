#pragma once

#include <string>

#include "error.hpp"

namespace tarnwick {

struct VersionMeta;
struct GameConfig;
class Emitter;

// A mod loader whose profile is folded into the vanilla version document before it is stored.
// A `GameConfig` owns at most one; it never changes after construction.
class ModLoader {
 public:
  virtual ~ModLoader() = default;

  // Turns the vanilla document `meta` into this loader's version document. `config` is a copy of
  // the engine's configuration without a loader that shares the caller's HTTP client; `emitter`
  // (may be null) receives progress events. Blocks until done; no partial result on failure.
  virtual Result<VersionMeta> merge(const GameConfig& config, VersionMeta meta,
                                    const Emitter* emitter) const = 0;

  // The loader version text exactly as it was given.
  virtual std::string loader_version() const = 0;
};

}  // namespace tarnwick
