#pragma once
// Notifications between server instances on one PostgreSQL database. What
// one instance is told to send (`tarsel-server notify`, POST /admin/notify)
// goes to its own push clients and, through the database (NOTIFY on the
// channel "tarsel_push_<schema>"), to the push clients of every other
// instance on the same schema. On SQLite there is one instance and no relay.
//
// The relay keeps one database connection of its own (application_name
// "tarsel-push-relay") on a thread of its own (a Qt event loop:
// notifications arrive on the connection's socket). A lost connection is
// opened again, and listens again, within a few seconds; notifications sent
// while it is lost do not reach this instance.

#include "server/db/pool.h"

#include <QJsonValue>

#include <memory>

namespace tarsel::server {

class PushHub;

class PushRelay {
public:
    // hub receives what other instances send; it must outlive the relay.
    PushRelay(DbSettings settings, PushHub &hub);
    ~PushRelay();  // calls stop()
    PushRelay(const PushRelay &) = delete;
    PushRelay &operator=(const PushRelay &) = delete;

    // Connects and starts listening; throws DbError when it cannot.
    void start();
    void stop();

    // Sends value to the other instances (not to this one's clients: the
    // caller sends to those itself). Returns at once; from any thread.
    void publish(const QJsonValue &value);

    // Largest notification PostgreSQL carries (bytes of the JSON text).
    static constexpr int kMaxPayload = 7900;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarsel::server
