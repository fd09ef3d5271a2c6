/*
 * Binds request handling to the database pool. MakePoolHandler runs a PoolWork on a pool worker's
 * Db for each request, turns any exception into a 500 response and a refused job into a 503 with
 * Retry-After. InstallHealthCheck answers each probe at once from a cached result. A "SELECT 1" on
 * the pool refreshes that cache at most once per kHealthCheckEvery, and the probe reports a
 * database error, a full queue or ok, with the queue length. The probe handler and the pool job
 * share HealthState under its mutex.
 */
#include "server/net/handlers.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace tarsel::server {

RequestHandler MakePoolHandler(DbPool &pool, PoolWork work)
{
    // One PoolWork is shared by every copy of the handler and every queued job, so copying them
    // never copies the work.
    auto shared = std::make_shared<PoolWork>(std::move(work));
    return [&pool, shared](Request request, ResponseCallback done) {
        // `done` is shared between the job and the refusal path below: when
        // the pool refuses the job, the job (and its copy) is destroyed
        // without running.
        auto reply = std::make_shared<ResponseCallback>(std::move(done));
        const bool queued = pool.tryPost([shared, reply, request = std::move(request)](Db &db) mutable {
            Response r;
            // Each catch turns the exception into a response, so a job that runs always calls
            // reply exactly once. DbError is caught first to add the database prefix.
            try {
                r = (*shared)(db, request);
            } catch (const DbError &e) {
                r = Response::Error(500, std::string("Veritabanı hatası: ") + e.what());
            } catch (const std::exception &e) {
                r = Response::Error(500, e.what());
            } catch (...) {
                r = Response::Error(500, "Sunucu iç hatası");
            }
            (*reply)(std::move(r));
        });
        // When the pool refuses the job, the reply is sent here, on the caller's thread.
        if (!queued) {
            Response busy = Response::Error(503, "Sunucu meşgul, lütfen tekrar deneyin");
            busy.headers.emplace_back("Retry-After", "1");
            (*reply)(std::move(busy));
        }
    };
}

namespace {

// What the last database check found; shared by the handler and the checks.
struct HealthState {
    std::mutex m;
    // True while a check is queued or running, so at most one check is in flight.
    bool checking = false;
    std::chrono::steady_clock::time_point checkedAt;  // of the last check that ended
    std::string error;                                // empty: the database answered
};

constexpr std::chrono::seconds kHealthCheckEvery{1};

}  // namespace

void InstallHealthCheck(HttpServer &server, DbPool &pool)
{
    auto state = std::make_shared<HealthState>();
    // Starting the clock now makes the first probe within a second reuse the empty error, meaning
    // ok, without a check.
    state->checkedAt = std::chrono::steady_clock::now();  // the start-up has just used the database
    server.setHealthHandler([&pool, state](Request, ResponseCallback done) {
        std::string error;
        bool startCheck = false;
        {
            std::lock_guard<std::mutex> lock(state->m);
            // The answer uses the last finished check, not the one this probe may start.
            error = state->error;
            if (!state->checking && std::chrono::steady_clock::now() - state->checkedAt >= kHealthCheckEvery)
                startCheck = state->checking = true;
        }
        if (startCheck) {
            const bool queued = pool.tryPost([state](Db &db) {
                std::string found;
                try {
                    db.scalar(QStringLiteral("SELECT 1"));
                } catch (const DbError &e) {
                    found = e.what();
                }
                std::lock_guard<std::mutex> lock(state->m);
                state->error = std::move(found);
                state->checking = false;
                state->checkedAt = std::chrono::steady_clock::now();
            });
            // A refused check clears checking but keeps checkedAt, so the next probe tries again
            // at once.
            if (!queued) {
                std::lock_guard<std::mutex> lock(state->m);
                state->checking = false;
            }
        }
        const std::size_t queue = pool.queueLength();
        const std::string tail = ",\"queue\":" + std::to_string(queue) + "}";
        // A database error takes precedence over a full queue. Both answer 503, but only busy adds
        // Retry-After.
        if (!error.empty()) {
            Response r = Response::Json(503, "{\"status\":\"error\",\"db\":\"" + JsonEscape(error) + "\"" + tail);
            r.logNote = "veritabanı: " + error;
            done(std::move(r));
        } else if (queue >= pool.maxQueue()) {
            Response r = Response::Json(503, "{\"status\":\"busy\",\"db\":\"ok\"" + tail);
            r.headers.emplace_back("Retry-After", "1");
            r.logNote = "iş kuyruğu dolu";
            done(std::move(r));
        } else {
            done(Response::Json(200, "{\"status\":\"ok\",\"db\":\"ok\"" + tail));
        }
    });
}

} // namespace tarsel::server
