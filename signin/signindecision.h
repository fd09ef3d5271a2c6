#pragma once
// What the sign-in does with the user record the server returned for this
// machine and the server's verdict on the typed credentials, in the order the
// checks are made.

#include "remote/dsconnection.h"

#include <QString>

#include <optional>

namespace tarsel {

class TSonucBilgisi;

// This client's program version; another version on the server's record
// forces the self-update.
inline constexpr int kClientVersion = 8;

// Texts of the sign-in.
inline const QString kSignInCaption = QStringLiteral("Giriş");
inline const QString kSignInButton = QStringLiteral("Giriş");
inline const QString kSignInButtonBusy = QStringLiteral("Bağlanıyor...");
// Shown under the buttons while the outside-address query tries again.
inline const QString kRetryingText = QStringLiteral("Sunucuya ulaşılamıyor, tekrar deneniyor…");
inline const QString kSignInButtonAfterQuery = QStringLiteral("Giriş!");
inline const QString kMsgEnterUserName = QStringLiteral("Lütfen kullanıcı adını giriniz !");
inline const QString kMsgEnterPassword = QStringLiteral("Lütfen kullanıcı şifresini giriniz !");
inline const QString kMsgNoOutsideAddress = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !");
inline const QString kMsgLookupFailed = QStringLiteral("Bağlantı Kurulamadı !");
inline const QString kMsgWrongCredentials = QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !");

enum class SignInDecision {
    LookupFailed,      // "Bağlantı Kurulamadı !"
    SelfUpdate,        // the record's Version is not this client's
    UnknownMachine,    // Varmi false: the request page, then the end
    Accepted,          // the server accepted the credentials: a session is open
    Inactive,          // the credentials are right but the user may not sign in (settings still written)
    WrongCredentials,  // the server refused the user name or password
};

// The decision table. `credentials` is the server's verdict on the typed
// user name and password (it compares them exactly: case-sensitive,
// untrimmed; the password never leaves the server); none when they were not
// asked. `updateRefused` skips the version check (the self-update window
// returned instead of ending the program).
SignInDecision DecideSignIn(bool lookupFailed, const TSonucBilgisi &record,
                            std::optional<SignInAnswer::Verdict> credentials, bool updateRefused = false);

// The settings file is written for both decisions whose credentials match.
inline bool WritesSettings(SignInDecision d)
{
    return d == SignInDecision::Accepted || d == SignInDecision::Inactive;
}

// The typed user name and password are shown and kept in capitals.
QString SignInCapitals(const QString &typed);

}  // namespace tarsel
