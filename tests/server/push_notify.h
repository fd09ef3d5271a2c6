#pragma once
// Moved to tests/support/push_notify.h; this forward stays until the client's tests
// include the new path.
#include "tests/support/push_notify.h"
