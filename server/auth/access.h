#pragma once
// The guard of every call on the server: the declared access of the method
// against the call's session, and every parameter that names an account, a
// user or a record against what the session's user may reach.
//
//   customer users (types 3, 4): their own account only (never "every
//     account", 0), their own user number, and only orders, order lines,
//     basket lines, statement movements and receipts of their own account;
//   sales staff (types 1, 2): any account and any of those records, but only
//     their own user number.
//
// A record that does not exist passes: the method then answers that it is
// not found, as for anybody.

#include "server/auth/guard.h"
#include "server/auth/sessions.h"

namespace tarsel::server {

class Db;

class SessionGuard final : public CallGuard {
public:
    // session: the call's session, null when the request carried none.
    SessionGuard(Db &db, const Session *session) : db_(db), session_(session) {}

    void method(const wire::MethodDecl &decl) override;
    void parameter(wire::Mark mark, qint32 value) override;
    void sessionRecord(const TSonucBilgisi *record) override;

    // The account the call named last (0: none), for the audit line.
    int namedAccount() const { return namedAccount_; }

private:
    const Caller &caller() const;
    void account(qint32 carino, bool noneAllowed);
    // The account a record belongs to; checked like an account parameter.
    void recordOf(const char *what, const QString &sql, qint32 number);

    Db &db_;
    const Session *session_;
    int namedAccount_ = 0;
};

}  // namespace tarsel::server
