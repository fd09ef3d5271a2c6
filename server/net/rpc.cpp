/*
 * Serves the RPC side of the HTTP server: the protocol handshake, sign-in and sign-out on the
 * session path, and method calls. install() routes the requests. Method calls run on the database
 * pool through RpcService::Impl::call, which resolves the bearer token to a session, rate-limits
 * anonymous public calls per address, dispatches through AnswerCall and audits calls to writing
 * methods. Sign-in runs in three stages that move between pool jobs and a separate thread pool for
 * the password check, all sharing one reply callback. pushAdmission() uses the same token lookup
 * to admit push WebSocket connections.
 */
#include "server/net/rpc.h"

#include "server/auth/access.h"
#include "server/base/log.h"
#include "server/methods/groups.h"
#include "server/methods/support.h"
#include "server/net/handlers.h"
#include "server/net/limits.h"
#include "wire/json.h"
#include "wire/methodtable.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <thread>

namespace tarsel::server {

namespace {

constexpr std::string_view kSessionPath = "/datasnap/session";

// Retry-After is at least 1 second, because retryAfterSeconds() answers 0 when the bucket has
// refilled or the key was evicted in the meantime.
Response TooMany(RateLimiter &limiter, const std::string &key)
{
    Response r = Response::Error(429, kRateLimitedText);
    r.headers.emplace_back("Retry-After", std::to_string(std::max(1, limiter.retryAfterSeconds(key))));
    return r;
}

// The body is {"error":message,"reason":reason} with both values escaped; the log note falls back
// to the message when none is given.
Response Refusal(int status, std::string_view message, std::string_view reason, std::string logNote = {})
{
    Response r = Response::Json(status, "{\"error\":\"" + JsonEscape(message) + "\",\"reason\":\"" +
                                            JsonEscape(reason) + "\"}");
    r.logNote = logNote.empty() ? std::string(message) : std::move(logNote);
    return r;
}

// The audit line of a call that changes data: who, from where, what, on
// which account, with what outcome.
void Audit(const Request &request, const Session *session, const SessionGuard &guard, int status)
{
    // The account is the one the guard named during the call when that is nonzero, else the
    // session caller's carino, else 0 for a call without a session.
    const int account = guard.namedAccount() != 0 ? guard.namedAccount() : (session ? session->caller.carino : 0);
    // Without a session the user field is "-".
    const std::string user = session ? session->caller.name.toStdString() + " (" +
                                           std::to_string(session->caller.sirano) + ")"
                                     : std::string("-");
    LogInfo("denetim: kullanıcı " + user + ", adres " + request.peer + ", metot " + request.rpcMethod + ", cari " +
            std::to_string(account) + ", sonuç " + std::to_string(status));
}

}  // namespace

std::string HandshakeBody()
{
    // Gives {"server":"tarsel-server","protocol":N}, with N from wire::kProtocolVersion; no
    // database is needed.
    return std::string(R"({"server":"tarsel-server","protocol":)") + std::to_string(wire::kProtocolVersion) + "}";
}

QByteArray BearerToken(const Request &request)
{
    const std::string_view h = request.header("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    // The header must be longer than "Bearer ", so a bare scheme gives no token.
    if (h.size() <= kBearer.size()) return {};
    // The scheme is matched without regard to case: "bearer abc" and "BEARER abc" both count.
    for (std::size_t i = 0; i < kBearer.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(h[i])) != std::tolower(static_cast<unsigned char>(kBearer[i])))
            return {};
    // Spaces around the token are trimmed, so "Bearer   abc " gives "abc". If only spaces follow
    // the scheme the token is empty and is treated as absent.
    std::string_view token = h.substr(kBearer.size());
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    return QByteArray(token.data(), qsizetype(token.size()));
}

Response AnswerCall(const MethodGroups &groups, CallGuard &guard, int methodId, const std::string &body)
{
    const char *name = wire::kMethods[methodId].name;
    // One parser per worker thread: it keeps its buffers between calls.
    thread_local simdjson::dom::parser parser;
    try {
        wire::Element doc = wire::ParseDocument(parser, body);
        wire::Element params;
        // get() returns an error code, true when "params" is absent, so a missing "params" is
        // rejected just like a body that is not an object.
        if (doc.type() != simdjson::dom::element_type::OBJECT || doc["params"].get(params))
            throw wire::ProtocolError("the request must be an object with a \"params\" array");
        RpcAnswer answer;
        Dispatch(groups, guard, methodId, params, answer);
        // A streamed answer carries its JSON result in a header and the raw bytes as the
        // octet-stream body.
        if (answer.isStream()) {
            Response r;
            r.status = 200;
            r.contentType = "application/octet-stream";
            r.headers.emplace_back(std::string(wire::kStreamResultHeader), answer.takeJson());
            const QByteArray data = answer.takeStream();
            r.body.assign(data.constData(), std::size_t(data.size()));
            return r;
        }
        return Response::Json(200, answer.takeJson());
    } catch (const Unauthenticated &e) {
        // Each exception type maps to one status. Only 401, 403 and the method's own refusal use
        // the JSON error-and-reason shape; the rest are plain errors.
        return Refusal(401, e.what(), "session");
    } catch (const Forbidden &e) {
        // The client gets e.what(), while the log note adds the method name and e.detail.
        return Refusal(403, e.what(), "forbidden", std::string(name) + ": " + e.detail);
    } catch (const wire::ProtocolError &e) {
        return Response::Error(400, std::string("Geçersiz istek (") + name + "): " + e.what());
    } catch (const wire::EncodeError &e) {
        // The method's answer holds what JSON cannot carry: the server's fault.
        Response r = Response::Error(500, std::string("Sunucu cevabı yazamadı (") + name + ")");
        r.logNote = std::string("cevap: ") + e.what();
        return r;
    } catch (const NotImplemented &e) {
        return Response::Error(501, e.what());
    } catch (const MethodError &e) {
        // The method's own refusal: the client shows its text as it is.
        return Refusal(500, e.what(), "method");
    } catch (const DbError &e) {
        // The driver's text stays in the log; the client gets a plain message.
        Response r = Response::Error(500, std::string("Veritabanı hatası (") + name + ")");
        r.logNote = std::string("db: ") + e.what();
        return r;
    }
}

struct RpcService::Impl {
    // hardware_concurrency() may return 0, so the password pool gets at least one thread; 8
    // reported threads give 4.
    Impl(DbPool &p, RateLimitOptions publicLimits, SessionPolicy policy)
        : pool(p), publicCalls(publicLimits), sessions(policy),
          checks(std::max(1u, std::thread::hardware_concurrency() / 2))
    {
    }
    DbPool &pool;
    RateLimiter publicCalls;  // per address, for what may be called without a session
    SessionStore sessions;
    boost::asio::thread_pool checks;  // password checks of sign-ins

    Response call(Db &db, Request &request);
    void signIn(Request request, ResponseCallback done);
    void signOut(Request request, ResponseCallback done);
};

Response RpcService::Impl::call(Db &db, Request &request)
{
    // An empty rpcMethod means the path named no method.
    if (request.rpcMethod.empty()) {
        return Response::Error(404, "Bilinmeyen adres: " + request.target);
    }
    const int id = wire::FindMethod(request.rpcMethod);
    if (id < 0) return Response::Error(404, "Bilinmeyen metot: TServerMethods1." + request.rpcMethod);

    std::optional<Session> session;
    const QByteArray token = BearerToken(request);
    // The token is looked up only when one was sent; without a token the call runs with no
    // session.
    if (!token.isEmpty()) session = sessions.find(db, token);
    // A token that was sent but is unknown or expired refuses non-public methods with 401, while a
    // public method then proceeds as an anonymous call.
    if (!token.isEmpty() && !session && wire::kMethods[id].access != wire::Access::Public)
        return Refusal(401, Unauthenticated().what(), "session", "oturum bulunamadı veya süresi doldu");
    // Only anonymous calls to public methods spend the address's tokens; callers with a session
    // are not limited here.
    if (wire::kMethods[id].access == wire::Access::Public && !session) {
        const std::string key = AddressKey(request.peer);
        if (!publicCalls.allow(key)) return TooMany(publicCalls, key);
    }

    const CallContext context{db, session ? &*session : nullptr};
    SessionGuard guard(db, context.session);
    const AllGroups all(context);
    Response r = AnswerCall(all.groups(), guard, id, request.body);
    // Only methods marked as writing are audited, and not when the call was refused for its
    // session (401) or was malformed (400).
    if (wire::kMethods[id].writes && r.status != 401 && r.status != 400) Audit(request, context.session, guard, r.status);
    return r;
}

void RpcService::Impl::signIn(Request request, ResponseCallback done)
{
    // Shared so that the one callback can be copied into the refusal, busy and stage lambdas
    // below.
    auto reply = std::make_shared<ResponseCallback>(std::move(done));
    SignInRequest in;
    try {
        // Any parse error or missing field answers 400 before anything else is spent.
        simdjson::dom::parser parser;
        const wire::Element doc = wire::ParseDocument(parser, request.body);
        in.machine = wire::ReadText(doc["machine"].value(), "machine");
        in.user = wire::ReadText(doc["user"].value(), "user");
        in.password = wire::ReadText(doc["password"].value(), "password");
    } catch (const std::exception &e) {
        (*reply)(Response::Error(400, std::string("Geçersiz giriş isteği: ") + e.what()));
        return;
    }
    const std::string address = AddressKey(request.peer);  // the key of the attempt limits too
    in.address = QString::fromStdString(address);
    // The attempt draws on the same per-address limiter as public calls, before any database work.
    if (!publicCalls.allow(address)) {
        (*reply)(TooMany(publicCalls, address));
        return;
    }

    // An inactive account gets 403; every other refusal gets the same 401 text, with its reason
    // kept only in the log note.
    auto refuse = [reply](const SignInResult &r) {
        if (r.outcome == SignInResult::Outcome::Inactive) {
            (*reply)(Refusal(403, "Kullanıcı hesabı etkin değil", "inactive"));
            return;
        }
        (*reply)(Refusal(401, "Kullanıcı adı veya şifre hatalı", "credentials",
                         "giriş reddedildi: " + r.why.toStdString()));
    };
    // refusedBeforeCheck can refuse the attempt before any pool job or password check is queued.
    if (auto refused = sessions.refusedBeforeCheck(in)) {
        refuse(*refused);
        return;
    }
    auto busy = [reply] {
        Response r = Response::Error(503, "Sunucu meşgul, lütfen tekrar deneyin");
        r.headers.emplace_back("Retry-After", "1");
        (*reply)(std::move(r));
    };
    // 1. whom the attempt names (database), 2. the password (its own
    // threads), 3. the session (database).
    const bool queued = pool.tryPost([this, in, reply, refuse, busy](Db &db) {
        // Stage 1, on a pool worker, finds the candidate; a database error answers 500 and its
        // text goes only to the log note.
        SignInCandidate candidate;
        try {
            candidate = sessions.candidate(db, in);
        } catch (const std::exception &e) {
            Response r = Response::Error(500, "Veritabanı hatası (giriş)");
            r.logNote = std::string("giriş: ") + e.what();
            (*reply)(std::move(r));
            return;
        }
        // Stage 2 runs on the checks pool, so the password check holds no pool connection while it
        // runs.
        boost::asio::post(checks, [this, in, candidate, reply, refuse, busy] {
            auto result = std::make_shared<SignInResult>(sessions.check(in, candidate));
            if (result->outcome != SignInResult::Outcome::Accepted) {
                refuse(*result);
                return;
            }
            // Stage 3, back on the database pool, opens the session. A full pool here answers 503
            // even though the password was accepted.
            const bool opened = pool.tryPost([this, in, result, reply](Db &db) {
                try {
                    sessions.open(db, in, *result);
                } catch (const std::exception &e) {
                    Response r = Response::Error(500, "Veritabanı hatası (giriş)");
                    r.logNote = std::string("giriş: ") + e.what();
                    (*reply)(std::move(r));
                    return;
                }
                const Caller &c = result->caller;
                LogInfo("giriş: kullanıcı " + c.name.toStdString() + " (" + std::to_string(c.sirano) + "), makine " +
                        in.machine.toStdString() + ", adres " + in.address.toStdString());
                // The answer carries the token, the count() of expiresIn, and the accepted
                // caller's sirano, type and carino.
                Response r = Response::Json(
                    200, "{\"token\":\"" + result->token.toStdString() +
                             "\",\"expiresIn\":" + std::to_string(result->expiresIn.count()) +
                             ",\"user\":" + std::to_string(c.sirano) + ",\"type\":" + std::to_string(c.type) +
                             ",\"account\":" + std::to_string(c.carino) + "}");
                r.logNote = "ok";
                (*reply)(std::move(r));
            });
            if (!opened) busy();
        });
    });
    // tryPost returns false when the pool takes no more work, and the client then gets 503 with
    // Retry-After 1.
    if (!queued) busy();
}

void RpcService::Impl::signOut(Request request, ResponseCallback done)
{
    // Every non-POST request to the session path ends here; the token, possibly empty, is passed
    // to sessions.end as it is.
    const QByteArray token = BearerToken(request);
    auto reply = std::make_shared<ResponseCallback>(std::move(done));
    const bool queued = pool.tryPost([this, token, reply](Db &db) {
        try {
            sessions.end(db, token);
            (*reply)(Response::Json(200, "{\"ended\":true}"));
        } catch (const std::exception &e) {
            Response r = Response::Error(500, "Veritabanı hatası (çıkış)");
            r.logNote = std::string("çıkış: ") + e.what();
            (*reply)(std::move(r));
        }
    });
    if (!queued) {
        Response busy = Response::Error(503, "Sunucu meşgul, lütfen tekrar deneyin");
        busy.headers.emplace_back("Retry-After", "1");
        (*reply)(std::move(busy));
    }
}

RpcService::RpcService(DbPool &pool, RateLimitOptions publicLimits, SessionPolicy policy)
    : impl_(std::make_shared<Impl>(pool, publicLimits, policy))
{
}

// Waits for the queued password checks before the service goes away.
RpcService::~RpcService() { impl_->checks.join(); }

SessionStore &RpcService::sessions() { return impl_->sessions; }

PushHub::Admission RpcService::pushAdmission()
{
    // The admission holds its own reference to Impl, which keeps Impl alive even if the service is
    // destroyed first.
    auto impl = impl_;
    return [impl](const WebSocketRequest &request, std::function<void(bool)> decide) {
        Request r;  // only its headers are read
        // The upgrade request's headers are copied into a Request so that BearerToken() can be
        // used unchanged.
        for (const auto &field : request)
            r.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        const QByteArray token = BearerToken(r);
        // Without a token the connection is refused at once, with no database job.
        if (token.isEmpty()) {
            decide(false);
            return;
        }
        // Wrapped in a shared_ptr so the callback can travel into the pool job; each path below
        // calls it exactly once.
        auto once = std::make_shared<std::function<void(bool)>>(std::move(decide));
        const bool queued = impl->pool.tryPost([impl, token, once](Db &db) {
            bool allowed = false;
            try {
                // Any valid session admits the connection; a lookup error is logged and refuses
                // it.
                allowed = impl->sessions.find(db, token).has_value();
            } catch (const std::exception &e) {
                LogWarning(std::string("bildirim kanalı oturum denetimi: ") + e.what());
            }
            (*once)(allowed);
        });
        // A full pool refuses the connection rather than waiting.
        if (!queued) (*once)(false);
    };
}

void RpcService::install(HttpServer &server)
{
    auto impl = impl_;
    // Method calls go through the pool handler, which supplies a Db to call().
    RequestHandler calls = MakePoolHandler(impl->pool, [impl](Db &db, Request &request) { return impl->call(db, request); });
    server.setRpcHandler([impl, calls](Request request, ResponseCallback done) {
        // The handshake needs no database: answered here, never queued
        // behind the method calls (every client call begins with one).
        if (request.rpcMethod.empty() && request.target == wire::kHandshakePath) {
            done(Response::Json(200, HandshakeBody()));
            return;
        }
        // POST signs in; any other method on the session path signs out.
        if (request.rpcMethod.empty() && request.target == kSessionPath) {
            if (request.method == "POST") impl->signIn(std::move(request), std::move(done));
            else impl->signOut(std::move(request), std::move(done));
            return;
        }
        // Everything else, unknown addresses included, is answered by call() on the pool.
        calls(std::move(request), std::move(done));
    });
}

}  // namespace tarsel::server
