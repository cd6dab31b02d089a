#include "lib/plugins/plugin.hpp"
#include "lib/shell/app.hpp"
