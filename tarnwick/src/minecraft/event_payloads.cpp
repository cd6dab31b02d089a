/*
 * Gives each event its name on the wire; a value outside the enumeration falls through to an empty
 * view.
 */
#include "minecraft/event_payloads.hpp"

namespace tarnwick {

std::string_view event_name(EmitterEvent event) {
  switch (event) {
    case EmitterEvent::MultipleDownloadProgress: return "MultipleDownloadProgress";
    case EmitterEvent::SingleDownloadProgress: return "SingleDownloadProgress";
    case EmitterEvent::Console: return "Console";
  }
  return {};
}

}  // namespace tarnwick
