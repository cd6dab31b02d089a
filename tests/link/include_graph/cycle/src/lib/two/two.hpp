#pragma once

#include "lib/three/three.hpp"
