#pragma once
// The caller behind a call: the signed-in user as the database knows it,
// and the checks of the accounts a caller works on.

#include "server/base/values.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarsel::server {

class Db;

// The user behind a call, as the database knows it. It comes from the
// call's session, never from a parameter.
struct Caller {
    qint64 sirano = 0;
    QString name;
    int type = 0;                 // 1, 2 sales staff; 3, 4 customer users
    int carino = 0;               // a customer user's own account, 0 when none
    qint64 saticiNo = 0;          // the user's salesperson, 0 when none
    bool hasSalesperson = false;  // users.satici_no is set
    bool isStaff() const { return type == 1 || type == 2; }
};

// A user row as sessions need it.
struct UserRecord {
    Caller caller;
    bool active = false;
    QByteArray passwordHash;
};

// User `sirano`; nullopt when there is none.
std::optional<UserRecord> LoadUser(Db &db, qint64 sirano);
// The user registered for a machine; nullopt for an unknown machine or one
// without a user.
std::optional<UserRecord> LoadUserOfMachine(Db &db, const QString &machineId);

// The account a caller works for: staff any existing account, a customer
// user only their own. Throws MethodError otherwise.
void CheckAccountAccess(Db &db, const Caller &caller, int carino);

// Throws MethodError when no account is chosen or it does not exist.
void CheckAccountExists(Db &db, int carino);

}  // namespace tarsel::server
