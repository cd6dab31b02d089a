/*
 * Turns a loader type's text into a loader object by scanning a constant table that pairs each
 * name with a function building the matching class. The match is exact and case-sensitive, and the
 * caller owns the result.
 */
#include "minecraft/loader/loader_factory.hpp"

#include <utility>

#include "minecraft/loader/fabric.hpp"
#include "minecraft/loader/forge.hpp"
#include "minecraft/loader/neoforge.hpp"
#include "minecraft/loader/quilt.hpp"

namespace tarnwick {
namespace {

// Gives the loader classes one plain function signature, so the table can hold their construction
// as ordinary pointers.
template <class Loader>
std::unique_ptr<ModLoader> make(std::string loader_version) {
  return std::make_unique<Loader>(std::move(loader_version));
}

struct LoaderKind {
  std::string_view type;
  std::unique_ptr<ModLoader> (*make)(std::string loader_version);
};

// Every loader a launch request can name.
constexpr LoaderKind kLoaderKinds[] = {
    {"fabric", &make<Fabric>},
    {"quilt", &make<Quilt>},
    {"forge", &make<Forge>},
    {"neoforge", &make<NeoForge>},
};

}  // namespace

std::unique_ptr<ModLoader> make_mod_loader(std::string_view type, std::string loader_version) {
  for (const LoaderKind& kind : kLoaderKinds) {
    // The version is moved only on a match, and the loop ends there, so it is never read after the
    // move.
    if (kind.type == type) return kind.make(std::move(loader_version));
  }
  return nullptr;
}

}  // namespace tarnwick
