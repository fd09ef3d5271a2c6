#include "signin/signindecision.h"

#include "remote/baglantiu.h"

namespace tarsel {

SignInDecision DecideSignIn(bool lookupFailed, const TSonucBilgisi &record,
                            std::optional<SignInAnswer::Verdict> credentials, bool updateRefused)
{
    if (lookupFailed) return SignInDecision::LookupFailed;
    if (!updateRefused && record.Version() != kClientVersion) return SignInDecision::SelfUpdate;
    if (!record.Varmi()) return SignInDecision::UnknownMachine;
    switch (credentials.value_or(SignInAnswer::Verdict::Refused)) {
    case SignInAnswer::Verdict::Accepted: return SignInDecision::Accepted;
    case SignInAnswer::Verdict::Inactive: return SignInDecision::Inactive;
    case SignInAnswer::Verdict::Refused: break;
    }
    return SignInDecision::WrongCredentials;
}

QString SignInCapitals(const QString &typed)
{
    // Letters become capitals by the Unicode rules (i and ı become I, ş Ş...);
    // the server's user names are written that way.
    return typed.toUpper();
}

}  // namespace tarsel
