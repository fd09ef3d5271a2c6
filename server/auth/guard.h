#pragma once
// The check of one call before its method runs: may this caller call the
// method at all, and may it name these accounts, users and records? The
// generated dispatcher asks the guard; the guard throws to refuse.

#include "wire/methodtable.h"

#include <QtGlobal>

#include <stdexcept>

namespace tarsel {
class TSonucBilgisi;
}

namespace tarsel::server {

// No valid session: answered 401 with reason "session".
class Unauthenticated : public std::runtime_error {
public:
    Unauthenticated() : std::runtime_error("Oturumunuz sona erdi; lütfen programı yeniden başlatıp giriş yapınız") {}
};

// The caller may not make this call: answered 403 with reason "forbidden",
// nothing changed. `detail` says why, for the log only.
class Forbidden : public std::runtime_error {
public:
    explicit Forbidden(std::string detail) : std::runtime_error("Bu işlem için yetkiniz yok"), detail(std::move(detail)) {}
    std::string detail;
};

class CallGuard {
public:
    virtual ~CallGuard() = default;

    // The caller may call this method at all (its declared access).
    virtual void method(const wire::MethodDecl &decl) = 0;
    // One parameter that names an account, a user or a record.
    virtual void parameter(wire::Mark mark, qint32 value) = 0;
    // The session record given as a parameter (may be null).
    virtual void sessionRecord(const TSonucBilgisi *record) = 0;
};

}  // namespace tarsel::server
