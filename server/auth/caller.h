#pragma once
// The caller behind a call: the user as the database knows it, and the
// checks of the accounts a caller works on.

#include "server/base/values.h"

#include <QString>

namespace tarsel {
class TSonucBilgisi;
}

namespace tarsel::server {

class Db;

// The user behind a call, as the database knows it (the session record's own
// user type and account are not trusted).
struct Caller {
    qint64 sirano = 0;
    QString name;
    int type = 0;                 // 1, 2 sales staff; 3, 4 customer users
    int carino = 0;               // a customer user's own account, 0 when none
    qint64 saticiNo = 0;          // the user's salesperson, 0 when none
    bool hasSalesperson = false;  // users.satici_no is set
    bool isStaff() const { return type == 1 || type == 2; }
};

// The user of a session record. Throws MethodError when the record is
// missing, names no user, or the user may not sign in.
Caller ResolveCaller(Db &db, const TSonucBilgisi *record);

// The user with this number acting on account carino (basket and order).
// Throws MethodError when there is no such user, when it is not active, or
// when a customer user acts on another account.
Caller RequireUser(Db &db, qint64 sirano, int carino);

// The account a caller works for: staff any existing account, a customer
// user only their own. Throws MethodError otherwise.
void CheckAccountAccess(Db &db, const Caller &caller, int carino);

// Throws MethodError when no account is chosen or it does not exist.
void CheckAccountExists(Db &db, int carino);

}  // namespace tarsel::server
