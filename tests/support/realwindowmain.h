#pragma once
// main() of the tests that run the real windows against the real demo
// server, for tests that keep the running server in a pointer: the set-up
// of tests/support/realwindows.h.

#include "tests/support/realwindows.h"

namespace tarsel::test {

inline int RunRealWindowTests(int argc, char **argv, const QString &machine, const QString &dbConnection,
                              ServerProcess **running)
{
    return RunRealWindowTests(argc, argv, machine, dbConnection, [running](ServerProcess *s) { *running = s; });
}

}  // namespace tarsel::test
