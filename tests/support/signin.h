#pragma once
// Signing a test's connection in, as the program does: every later call
// through the connection (and its private copies) carries the session.

#include "remote/dsconnection.h"

#include <QString>

#include <stdexcept>

namespace tarsel::test {

// The demo users (BAYI, BAYI4, SATIS, TEMSILCI) each have a machine of their
// own, "DEMO-<user>", and the password 1234. Opens the connection when it is
// not open. Throws std::runtime_error when the server refuses.
inline void SignInAs(DSConnection &connection, const QString &user, const QString &password = QStringLiteral("1234"),
                     const QString &machine = QString())
{
    if (!connection.Connected()) connection.Open();
    const SignInAnswer a =
        connection.SignIn(machine.isEmpty() ? QStringLiteral("DEMO-") + user : machine, user, password);
    if (a.verdict != SignInAnswer::Verdict::Accepted)
        throw std::runtime_error("sign-in refused for " + user.toStdString());
    connection.SessionToken = a.token;
}

}  // namespace tarsel::test
