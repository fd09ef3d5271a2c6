#pragma once
// What every method group needs, in one include: the values (method error,
// texts, cents, dates, order states) and the caller with its account checks.

#include "server/auth/caller.h"
#include "server/base/values.h"
