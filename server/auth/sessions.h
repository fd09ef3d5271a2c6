#pragma once
// Sessions of signed-in users.
//
// A sign-in names the machine, the user and the password exactly as typed.
// The user must be the one registered for the machine and the password must
// match its stored hash; then a session is opened: a random token of 256
// bits goes to the client, the database keeps only its SHA-256 digest
// (table sessions), and every later request carries the token. A session
// lasts while it is used (policy.idle after its last use) and never longer
// than policy.lifetime.
//
// Failed sign-ins are counted per user name and per address
// (AttemptLimiter; an address gets more failures before it waits, since an
// office's users may share one); a name or address that must wait is refused
// like a wrong password, without its password being checked.
//
// Looking a token up is the cost of every call, so sessions are kept in
// memory as well and read from the database again only every policy.recheck
// (a user made inactive, or a session ended on another server instance,
// stops working within that time). Thread-safe.

#include "server/auth/attemptlimiter.h"
#include "server/auth/caller.h"
#include "server/base/password.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarsel::server {

class Db;

struct Session {
    Caller caller;       // the user as the database knows it (at the last check)
    QString machine;     // the computer it signed in from
    QByteArray digest;   // SHA-256 of the token, hex
};

struct SessionPolicy {
    std::chrono::seconds idle{12 * 3600};
    std::chrono::seconds lifetime{7 * 24 * 3600};
    std::chrono::seconds recheck{30};
    std::size_t maxCached = 100000;
    // Failed sign-ins of one user name, and of one address (all the users of
    // an office may share one).
    AttemptLimiter::Policy userAttempts{};
    AttemptLimiter::Policy addressAttempts{20};
};

struct SignInRequest {
    QString machine, user, password;
    QString address;  // the caller's address, for the attempt limits and the log
};

struct SignInResult {
    enum class Outcome { Accepted, Inactive, Refused };
    Outcome outcome = Outcome::Refused;
    QByteArray token;                  // Accepted: the session's token
    std::chrono::seconds expiresIn{};  // Accepted: idle time the session lasts
    Caller caller;                     // Accepted and Inactive
    QString why;                       // Refused: for the log only
};

// What a sign-in needs from the database before the password is checked.
struct SignInCandidate {
    bool found = false;      // the machine has this user
    Caller caller;
    bool active = false;
    QByteArray passwordHash;
    QString why;             // !found: for the log only
};

class SessionStore {
public:
    explicit SessionStore(SessionPolicy policy = {});

    const SessionPolicy &policy() const { return policy_; }

    // The three steps of a sign-in. The password check costs about 100 ms of
    // one core on purpose, so callers run it away from the database workers:
    //   1. candidate(): may the attempt be made, and whom does it name (database)
    //   2. check():     the password against the hash (no database)
    //   3. open():      a new session for an accepted user (database)
    // signIn() runs the three in one go.
    std::optional<SignInResult> refusedBeforeCheck(const SignInRequest &request);
    SignInCandidate candidate(Db &db, const SignInRequest &request) const;
    SignInResult check(const SignInRequest &request, const SignInCandidate &candidate);
    void open(Db &db, const SignInRequest &request, SignInResult &accepted);
    SignInResult signIn(Db &db, const SignInRequest &request);

    // The session of a token; nullopt for an unknown, ended or expired one,
    // and for a user who may no longer sign in.
    std::optional<Session> find(Db &db, const QByteArray &token);

    // Ends the session of a token (sign-out). Nothing happens for an unknown one.
    void end(Db &db, const QByteArray &token);

    std::size_t cachedCount() const;

private:
    struct Cached {
        Session session;
        std::chrono::steady_clock::time_point checkedAt;
        qint64 createdAt = 0;     // epoch seconds
        qint64 lastUsed = 0;      // epoch seconds, as known here
        qint64 lastUsedStored = 0;  // as the database has it
    };
    bool expired(const Cached &c, qint64 now) const;

    SessionPolicy policy_;
    AttemptLimiter userAttempts_, addressAttempts_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Cached> cache_;  // by token digest
};

// A new session token: 32 random bytes, base64url without padding (43
// characters).
QByteArray NewSessionToken();
// The SHA-256 of a token, hex (what the database keeps).
QByteArray TokenDigest(const QByteArray &token);
// True for text that can be a token at all (43 base64url characters).
bool LooksLikeToken(const QByteArray &token);

}  // namespace tarsel::server
