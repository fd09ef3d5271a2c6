/*
 * Holds one optional hook behind a mutex, plus a flag. EndProcess either calls the hook and
 * returns, or flushes output and leaves through _exit, which skips destructors and atexit
 * handlers.
 */
#include "util/processexit.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace tarsel {

namespace {

std::mutex &hookMutex()
{
    static std::mutex m;
    return m;
}

EndProcessHook &hookSlot()
{
    static EndProcessHook hook;
    return hook;
}

std::atomic<bool> g_requested{false};

}  // namespace

void EndProcess(int exitCode)
{
    EndProcessHook hook;
    {
        std::lock_guard lock(hookMutex());
        // The hook is copied under the lock and called outside it, so a hook may call
        // SetEndProcessHook without deadlocking.
        hook = hookSlot();
    }
    if (hook) {
        g_requested = true;
        hook(exitCode);
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(exitCode);
}

EndProcessHook SetEndProcessHook(EndProcessHook hook)
{
    std::lock_guard lock(hookMutex());
    EndProcessHook previous = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return previous;
}

bool EndProcessRequested() { return g_requested; }

void ClearEndProcessRequest() { g_requested = false; }

}  // namespace tarsel
