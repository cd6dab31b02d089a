#pragma once

#include "lib/one/one.hpp"
