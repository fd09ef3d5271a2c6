#pragma once
// Glue between the HTTP front end and the database worker pool.

#include "server/db/pool.h"
#include "server/net/httpserver.h"

#include <functional>

namespace tarsel::server {

// Work that turns one request into one answer on a database worker.
using PoolWork = std::function<Response(Db &db, Request &request)>;

// A RequestHandler that queues work on the pool and answers with its result.
// A full queue answers 503 {"error":"Sunucu meşgul, lütfen tekrar deneyin"}
// (with Retry-After: 1); a DbError answers 500 with the driver text; any
// other exception answers 500 with its text. The pool must outlive the
// handler's use (stop the HTTP server before the pool).
RequestHandler MakePoolHandler(DbPool &pool, PoolWork work);

// GET /health, answered on the network thread, never queued behind the
// database work (a load balancer asks often, and most when the server is
// busy). It answers what the last check of the database found
// ({"status":"ok","db":"ok","queue":<jobs waiting>}), and starts a new check
// ("SELECT 1" on a pool worker) when none runs and the last is older than a
// second. 503 {"status":"error","db":"<driver text>"} while the database
// fails, 503 {"status":"busy",...} while the job queue is full.
void InstallHealthCheck(HttpServer &server, DbPool &pool);

} // namespace tarsel::server
