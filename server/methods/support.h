#pragma once
// What every method group needs, in one include: the values (method error,
// texts, cents, dates, order states), the call's session and caller with the
// account checks.

#include "server/auth/caller.h"
#include "server/auth/guard.h"
#include "server/auth/sessions.h"
#include "server/base/values.h"

namespace tarsel {
class TSonucBilgisi;
}

namespace tarsel::server {

class Db;

// What a group gets for one call: the worker's database connection and the
// call's session.
struct CallContext {
    Db &db;
    const Session *session = nullptr;  // null for a call without sign-in (public methods)

    // The signed-in user; throws Unauthenticated when the call has no session
    // (the dispatcher has refused such calls of every method that needs one).
    const Caller &caller() const
    {
        if (!session) throw Unauthenticated();
        return session->caller;
    }
};

// A session record given as a parameter; throws MethodError when it is missing.
inline const TSonucBilgisi &RequireRecord(const TSonucBilgisi *record)
{
    if (!record) throw MethodError("Oturum bilgisi gönderilmedi");
    return *record;
}

}  // namespace tarsel::server
