#pragma once
// Every method group on one worker's database connection, for one call: the
// dispatcher (generated from wire/methods.txt) routes each method to its
// section's group.

#include "server/methods/announcements.h"
#include "server/methods/basket.h"
#include "server/methods/catalogue.h"
#include "server/methods/console.h"
#include "server/methods/history.h"
#include "server/methods/signin.h"

namespace tarsel::server {

class AllGroups {
public:
    // call must outlive the groups.
    explicit AllGroups(const CallContext &call)
        : signIn_(call), catalogue_(call), basket_(call), history_(call), console_(call), announcements_(call)
    {
        groups_.signIn = &signIn_;
        groups_.catalogue = &catalogue_;
        groups_.basket = &basket_;
        groups_.history = &history_;
        groups_.console = &console_;
        groups_.announcements = &announcements_;
    }
    AllGroups(const AllGroups &) = delete;
    AllGroups &operator=(const AllGroups &) = delete;

    const MethodGroups &groups() const { return groups_; }

private:
    SignInMethods signIn_;
    CatalogueMethods catalogue_;
    BasketMethods basket_;
    HistoryMethods history_;
    ConsoleMethods console_;
    AnnouncementMethods announcements_;
    MethodGroups groups_;
};

}  // namespace tarsel::server
