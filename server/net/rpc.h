#pragma once
// The remote method calls of tarsel-server: decoding, dispatch on a database
// worker, and the answer.

#include "server/db/pool.h"
#include "server/net/httpserver.h"

#include <string>

namespace tarsel::server {

struct MethodGroups;

// Installs the handler of GET /datasnap/handshake and
// POST /datasnap/TServerMethods1.<Method>.
void InstallRpc(HttpServer &server, DbPool &pool);

// One call on any set of method groups: decodes the body, runs the method on
// its section's group and encodes its answer, or an error answer with a clear text
// (400 bad request, 501 not implemented, 500 method or database error).
Response AnswerCall(const MethodGroups &groups, int methodId, const std::string &body);

std::string HandshakeBody();

}  // namespace tarsel::server
