#include "commands/launch.hpp"

namespace vv {

AppResult<> launch(App&, std::shared_ptr<Window>, Config, std::shared_ptr<tarnwick::http::Client>) {
  return fail(AppError::general("not available"));
}

}  // namespace vv
