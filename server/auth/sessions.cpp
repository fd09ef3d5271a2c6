/*
 * Keeps sign-in sessions. signIn takes a request through the attempt limits, the machine-and-name
 * lookup and the password check; open then writes a session row keyed by the SHA-256 digest of a
 * new random token and caches it. find resolves a token from the in-process cache while its last
 * check is younger than policy_.recheck, and otherwise from the sessions and users tables; end
 * removes the session from both. The table and the cache hold only the digest, and the token
 * itself is returned just once, in the sign-in result. The cache is shared between threads under
 * mutex_, and the database work is done outside that lock.
 */
#include "server/auth/sessions.h"

#include "server/base/log.h"
#include "server/db/columns.h"
#include "server/db/pool.h"

#include <QDateTime>

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace tarsel::server {

namespace {

constexpr std::size_t kTokenBytes = 32;
// 32 bytes are 256 bits, and 256 / 6 rounds up to 43 characters.
constexpr int kTokenLength = 43;  // base64url of 32 bytes, no padding
// The last use is written back at most this often (seconds): every call
// would otherwise be a write.
constexpr qint64 kLastUseWriteEvery = 300;

qint64 NowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

void InitSodium()
{
    // The static is initialised once, thread-safely; if that start fails, every later call throws
    // too.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not start");
}

}  // namespace

QByteArray NewSessionToken()
{
    InitSodium();
    unsigned char bytes[kTokenBytes];
    randombytes_buf(bytes, sizeof bytes);
    // The macro's size includes the terminating NUL, which QByteArray(text) needs to find the end
    // of the text.
    char text[sodium_base64_ENCODED_LEN(kTokenBytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(bytes, sizeof bytes);
    return QByteArray(text);
}

QByteArray TokenDigest(const QByteArray &token)
{
    InitSodium();
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char *>(token.constData()),
                       static_cast<unsigned long long>(token.size()));
    // 64 lowercase hex characters: the form stored in token_digest and used as the cache key.
    return QByteArray(reinterpret_cast<const char *>(hash), sizeof hash).toHex();
}

bool LooksLikeToken(const QByteArray &token)
{
    // Rejects anything not shaped like a token before any hashing, cache lookup or query.
    if (token.size() != kTokenLength) return false;
    return std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

SessionStore::SessionStore(SessionPolicy policy)
    : policy_(policy), userAttempts_(policy.userAttempts), addressAttempts_(policy.addressAttempts)
{
}

std::optional<SignInResult> SessionStore::refusedBeforeCheck(const SignInRequest &request)
{
    const auto userWait = userAttempts_.waitFor(request.user.toStdString());
    const auto addressWait = addressAttempts_.waitFor(request.address.toStdString());
    // Otherwise the larger wait is reported: user 0 ms and address 4000 ms give 4000.
    if (userWait.count() == 0 && addressWait.count() == 0) return std::nullopt;
    // A waiting attempt counts as one more failure: a guesser who keeps
    // trying only waits longer.
    userAttempts_.failed(request.user.toStdString());
    addressAttempts_.failed(request.address.toStdString());
    SignInResult r;
    r.why = QStringLiteral("çok fazla hatalı deneme; bekleme %1 ms").arg(std::max(userWait, addressWait).count());
    return r;
}

SignInCandidate SessionStore::candidate(Db &db, const SignInRequest &request) const
{
    SignInCandidate c;
    // A blank machine id skips the query and gets the same refusal as an unknown machine.
    const std::optional<UserRecord> user =
        request.machine.trimmed().isEmpty() ? std::nullopt : LoadUserOfMachine(db, request.machine);
    if (!user) {
        c.why = QStringLiteral("makine tanınmıyor veya kullanıcısı yok");
        return c;
    }
    // The name must equal the stored one exactly; QString comparison is case-sensitive.
    if (user->caller.name != request.user) {
        c.why = QStringLiteral("kullanıcı adı makinenin kullanıcısı değil");
        return c;
    }
    c.found = true;
    c.caller = user->caller;
    c.active = user->active;
    c.passwordHash = user->passwordHash;
    return c;
}

SignInResult SessionStore::check(const SignInRequest &request, const SignInCandidate &candidate)
{
    SignInResult r;
    // An unknown name costs the same as a known one, so that the time of the
    // answer does not tell which names exist.
    static const QByteArray kDummyHash = HashPassword(QStringLiteral("-"));
    const bool matches = VerifyPassword(candidate.found ? candidate.passwordHash : kDummyHash, request.password);
    if (!candidate.found || !matches) {
        userAttempts_.failed(request.user.toStdString());
        addressAttempts_.failed(request.address.toStdString());
        // An unknown user and a wrong password both count against the user and the address; only
        // the logged reason differs.
        r.why = candidate.found ? QStringLiteral("şifre hatalı") : candidate.why;
        return r;
    }
    // Only the user key is cleared; the address keeps its failures.
    userAttempts_.succeeded(request.user.toStdString());
    r.caller = candidate.caller;
    // An inactive user with the right password still clears the limiter, but signIn opens a
    // session only on Accepted.
    r.outcome = candidate.active ? SignInResult::Outcome::Accepted : SignInResult::Outcome::Inactive;
    return r;
}

void SessionStore::open(Db &db, const SignInRequest &request, SignInResult &accepted)
{
    const qint64 now = NowSeconds();
    accepted.token = NewSessionToken();
    accepted.expiresIn = policy_.idle;
    const QByteArray digest = TokenDigest(accepted.token);
    // The purge and the insert run in one transaction.
    db.transaction([&] {
        // Sessions that can no longer be used go when new ones come.
        db.exec(QStringLiteral("DELETE FROM sessions WHERE last_used < ? OR created_at < ?"),
                {now - qint64(policy_.idle.count()), now - qint64(policy_.lifetime.count())});
        db.exec(QStringLiteral("INSERT INTO sessions (token_digest, sirano, bilgisayar_id, address, created_at, "
                               "last_used) VALUES (?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(digest), accepted.caller.sirano, request.machine, request.address, now, now});
    });
    std::lock_guard lock(mutex_);
    Cached c;
    c.session = Session{accepted.caller, request.machine, digest};
    c.checkedAt = std::chrono::steady_clock::now();
    // The row was just written with last_used = now, so the first write-back comes
    // kLastUseWriteEvery seconds later.
    c.createdAt = c.lastUsed = c.lastUsedStored = now;
    cache_[digest.toStdString()] = std::move(c);
}

SignInResult SessionStore::signIn(Db &db, const SignInRequest &request)
{
    // A key that must still wait is refused before any query or password hash.
    if (auto refused = refusedBeforeCheck(request)) return *refused;
    SignInResult r = check(request, candidate(db, request));
    if (r.outcome == SignInResult::Outcome::Accepted) open(db, request, r);
    return r;
}

bool SessionStore::expired(const Cached &c, qint64 now) const
{
    // Idle and lifetime limits both apply: with an idle limit of 1800 s, a last use at 1000 ends
    // the session at 2800, and the lifetime limit ends even a session still in use.
    return now - c.lastUsed >= qint64(policy_.idle.count()) || now - c.createdAt >= qint64(policy_.lifetime.count());
}

std::optional<Session> SessionStore::find(Db &db, const QByteArray &token)
{
    if (!LooksLikeToken(token)) return std::nullopt;
    const QByteArray digest = TokenDigest(token);
    const qint64 now = NowSeconds();
    const auto steadyNow = std::chrono::steady_clock::now();
    qint64 knownLastUse = 0;
    {
        std::lock_guard lock(mutex_);
        const auto it = cache_.find(digest.toStdString());
        if (it != cache_.end()) {
            Cached &c = it->second;
            if (expired(c, now)) {
                cache_.erase(it);
                return std::nullopt;
            }
            // Within the recheck time the cache alone answers: only the in-memory last use moves,
            // and nothing is written.
            if (steadyNow - c.checkedAt < policy_.recheck) {
                c.lastUsed = now;
                return c.session;
            }
            // Kept so that a newer in-memory last use is not lost to an older stored one.
            knownLastUse = c.lastUsed;
        }
    }

    // Not known here, or known for longer than the recheck time: the
    // database decides (the session may have been ended, the user made
    // inactive, or another server instance may have seen it used).
    QSqlQuery q = db.exec(QStringLiteral("SELECT sirano, bilgisayar_id, created_at, last_used FROM sessions "
                                         "WHERE token_digest = ?"),
                          {QString::fromLatin1(digest)});
    const auto [colSirano, colMachine, colCreated, colLastUsed] =
        ColumnIndexes(q, "sirano", "bilgisayar_id", "created_at", "last_used");
    if (!q.next()) {
        std::lock_guard lock(mutex_);
        cache_.erase(digest.toStdString());
        return std::nullopt;
    }
    Cached c;
    c.createdAt = q.value(colCreated).toLongLong();
    c.lastUsedStored = q.value(colLastUsed).toLongLong();
    // The larger of the two wins, because this instance may not have written its latest use yet.
    c.lastUsed = std::max(c.lastUsedStored, knownLastUse);
    const qint64 sirano = q.value(colSirano).toLongLong();
    c.session.machine = q.value(colMachine).toString();
    c.session.digest = digest;
    // Releases the query before LoadUser runs another on the same Db.
    q.finish();
    const std::optional<UserRecord> user = LoadUser(db, sirano);
    // An expired session, or one whose user is gone or inactive, is deleted from the table too, so
    // later lookups fail at the query.
    if (expired(c, now) || !user || !user->active) {
        db.exec(QStringLiteral("DELETE FROM sessions WHERE token_digest = ?"), {QString::fromLatin1(digest)});
        std::lock_guard lock(mutex_);
        cache_.erase(digest.toStdString());
        return std::nullopt;
    }
    c.session.caller = user->caller;
    c.lastUsed = now;
    // Writes back only when the stored value is at least 300 s old: stored 1000 and now 1250
    // skips, now 1300 writes.
    if (now - c.lastUsedStored >= kLastUseWriteEvery) {
        db.exec(QStringLiteral("UPDATE sessions SET last_used = ? WHERE token_digest = ?"),
                {now, QString::fromLatin1(digest)});
        c.lastUsedStored = now;
    }
    c.checkedAt = steadyNow;

    std::lock_guard lock(mutex_);
    // Room is made only for a new digest. Expired entries go first, and if the cache is still full
    // it is emptied.
    if (cache_.size() >= policy_.maxCached && !cache_.count(digest.toStdString())) {
        std::erase_if(cache_, [&](const auto &kv) { return expired(kv.second, now); });
        if (cache_.size() >= policy_.maxCached) cache_.clear();  // rare; they are read again when used
    }
    // Copied before c is moved into the map.
    Session session = c.session;
    cache_[digest.toStdString()] = std::move(c);
    return session;
}

void SessionStore::end(Db &db, const QByteArray &token)
{
    // A malformed token ends nothing and raises no error.
    if (!LooksLikeToken(token)) return;
    const QByteArray digest = TokenDigest(token);
    db.exec(QStringLiteral("DELETE FROM sessions WHERE token_digest = ?"), {QString::fromLatin1(digest)});
    std::lock_guard lock(mutex_);
    cache_.erase(digest.toStdString());
}

std::size_t SessionStore::cachedCount() const
{
    std::lock_guard lock(mutex_);
    return cache_.size();
}

}  // namespace tarsel::server
