#pragma once
// Moved to tests/support/serverprocess.h; this forward stays until the client's tests
// include the new path.
#include "tests/support/serverprocess.h"
