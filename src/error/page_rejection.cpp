/*
 * Sends an error's debug form to the log and its display text to the page.
 */
#include "error/page_rejection.hpp"

#include "lib/base/log.hpp"
#include "util/utf8.hpp"

namespace vv {

Json page_rejection(const AppError& error) {
  log::error(log::kError, "Error: " + tarnwick::utf8_lossy(error.debug()));
  return Json(tarnwick::utf8_lossy(error.display()));
}

}  // namespace vv
