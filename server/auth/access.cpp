/*
 * Checks one call against the caller behind its session: first the method's declared access, then
 * each marked parameter, then the session record, with any refusal thrown as Unauthenticated or
 * Forbidden. caller() is where a missing session is detected, so every check below fails with
 * Unauthenticated before any other rule applies when the request carried none. account() and
 * recordOf() also store the last account named in namedAccount_, and they store it before
 * deciding, so a refused call still leaves its account for namedAccount().
 */
#include "server/auth/access.h"

#include "remote/baglantiu.h"
#include "server/db/pool.h"

#include <string>

namespace tarsel::server {

namespace {
std::string Num(qint64 v) { return std::to_string(v); }
}  // namespace

const Caller &SessionGuard::caller() const
{
    if (!session_) throw Unauthenticated();
    return session_->caller;
}

void SessionGuard::method(const wire::MethodDecl &decl)
{
    switch (decl.access) {
    case wire::Access::Public: return;
    // User access needs only a session: caller() throws when there is none, and its result is
    // dropped.
    case wire::Access::User: caller(); return;
    case wire::Access::Staff:
        // caller() runs first, so a call with no session gets Unauthenticated rather than
        // Forbidden.
        if (!caller().isStaff()) throw Forbidden(std::string(decl.name) + " yalnızca satış personeli içindir");
        return;
    }
    // An Access value not matched by the switch falls through to here and is refused, not passed.
    throw Forbidden(std::string(decl.name) + ": bilinmeyen erişim");
}

void SessionGuard::account(qint32 carino, bool noneAllowed)
{
    const Caller &c = caller();
    // Recorded before the checks, so the audit line names the account even when the call is
    // refused; 0 keeps the previous value.
    if (carino != 0) namedAccount_ = carino;
    if (c.isStaff()) return;
    // Example: a customer whose carino is 42 may pass 42, and may pass 0 only under AccountOrNone
    // (noneAllowed); 43 is refused.
    if (carino == c.carino) return;
    if (carino == 0 && noneAllowed) return;
    throw Forbidden("cari " + Num(carino) + " kullanıcının kendi carisi (" + Num(c.carino) + ") değil");
}

void SessionGuard::recordOf(const char *what, const QString &sql, qint32 number)
{
    const Caller &c = caller();
    if (c.isStaff()) return;
    // Staff skip the lookup altogether. An invalid result (no row) or a NULL owner lets the call
    // through.
    const QVariant owner = db_.scalar(sql, {number});
    if (!owner.isValid() || owner.isNull()) return;
    // The owner is stored even when it differs, so a refused call still names that account.
    namedAccount_ = owner.toInt();
    if (owner.toInt() != c.carino)
        throw Forbidden(std::string(what) + " " + Num(number) + " cari " + Num(owner.toInt()) + " hesabına ait");
}

void SessionGuard::parameter(wire::Mark mark, qint32 value)
{
    switch (mark) {
    case wire::Mark::None: return;
    case wire::Mark::Account: account(value, false); return;
    case wire::Mark::AccountOrNone: account(value, true); return;
    case wire::Mark::Self:
        // Staff are held to this too: a session of user 7 may pass 0 or 7, but not 8.
        if (value != 0 && value != caller().sirano)
            throw Forbidden("kullanıcı no " + Num(value) + " oturumun kullanıcısı (" + Num(caller().sirano) + ") değil");
        return;
    // Session-marked values are checked in sessionRecord, which receives the whole record.
    case wire::Mark::Session: return;  // see sessionRecord
    case wire::Mark::Order:
        recordOf("sipariş", QStringLiteral("SELECT carino FROM orders WHERE idno = ?"), value);
        return;
    case wire::Mark::OrderLine:
        recordOf("sipariş satırı", QStringLiteral("SELECT carino FROM order_lines WHERE sirano = ?"), value);
        return;
    case wire::Mark::BasketLine:
        recordOf("sepet satırı", QStringLiteral("SELECT carino FROM basket_lines WHERE sirano = ?"), value);
        return;
    case wire::Mark::Movement:
        recordOf("cari hareket", QStringLiteral("SELECT carino FROM account_movements WHERE idno = ?"), value);
        return;
    case wire::Mark::Receipt:
        recordOf("sanal pos dekontu",
                 QStringLiteral("SELECT m.carino FROM pos_receipts p JOIN account_movements m ON m.idno = p.idno "
                                "WHERE p.sirano = ?"),
                 value);
        return;
    }
    throw Forbidden("bilinmeyen parametre işareti");
}

void SessionGuard::sessionRecord(const TSonucBilgisi *record)
{
    const Caller &c = caller();
    // caller() has already run, so even a null record needs a session.
    if (!record) return;  // the method says that it is missing
    if (record->Sirano() != c.sirano)
        throw Forbidden("oturum bilgisindeki kullanıcı (" + Num(record->Sirano()) + ") oturumun kullanıcısı (" +
                        Num(c.sirano) + ") değil");
    // The record's account is then checked as a plain account parameter: a customer must match it
    // exactly (0 refused), and staff pass any account.
    account(record->CARINO(), false);
}

}  // namespace tarsel::server
