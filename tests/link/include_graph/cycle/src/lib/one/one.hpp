#pragma once

#include "lib/two/two.hpp"
