#include "lib/two/two.hpp"
