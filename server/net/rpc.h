#pragma once
// The remote method calls of tarsel-server: sign-in and sessions, decoding,
// the guard of every call, dispatch on a database worker, and the answer.
//
//   GET    /datasnap/handshake                 proves that the server answers
//   POST   /datasnap/session                   sign-in: a session token or a refusal
//   DELETE /datasnap/session                   ends the request's session
//   POST   /datasnap/TServerMethods1.<Method>  one call, with "Authorization: Bearer <token>"
//
// (docs/protocol.md, "Sessions".) The password check of a sign-in runs on
// threads of its own, so that sign-ins never hold the database workers
// while it works.

#include "server/auth/sessions.h"
#include "server/db/pool.h"
#include "server/net/httpserver.h"
#include "server/net/push.h"
#include "server/net/ratelimit.h"

#include <memory>
#include <string>

namespace tarsel::server {

struct MethodGroups;
class CallGuard;

class RpcService {
public:
    // The pool must outlive the service; stop the HTTP server first.
    // publicLimits: the calls anyone may make before signing in, per address.
    explicit RpcService(DbPool &pool, RateLimitOptions publicLimits = {}, SessionPolicy policy = {});
    ~RpcService();  // waits for the password checks under way
    RpcService(const RpcService &) = delete;
    RpcService &operator=(const RpcService &) = delete;

    // Installs the handshake, the session and the call handlers.
    void install(HttpServer &server);

    SessionStore &sessions();

    // Lets a push connection open only with a valid session
    // ("Authorization: Bearer" on its upgrade request).
    PushHub::Admission pushAdmission();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// One call on any set of method groups: decodes the body, has the guard
// check it, runs the method on its section's group and encodes its answer,
// or an error answer with a clear text (400 bad request, 401 no session,
// 403 not allowed, 501 not implemented, 500 method or database error, or an
// answer that could not be written).
Response AnswerCall(const MethodGroups &groups, CallGuard &guard, int methodId, const std::string &body);

// The token of a request's "Authorization: Bearer <token>" header; empty
// when there is none.
QByteArray BearerToken(const Request &request);

std::string HandshakeBody();

}  // namespace tarsel::server
