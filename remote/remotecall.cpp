/*
 * Runs remote calls on behalf of the user interface. OpenConnectionWithRetry opens a connection in
 * kOpenAttempts tries under a wait cursor. GuardedCall, GuardedFetch, UnguardedCall and DirectCall
 * open a connection, run the caller's function on a TServerMethods1Client proxy, and close the
 * connection whether or not it threw; they differ in how errors reach the caller. RunInBackground
 * runs work on the global thread pool and queues its continuation back to a context object.
 * RunRemoteCall builds on that to load one table at a time, with a busy indicator and a disabled
 * grid.
 */
#include "remote/remotecall.h"

#include "remote/proxim.h"
#include "util/gifresim.h"
#include "util/messagebox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <exception>
#include <memory>

namespace tarsel {

namespace {

QString errorText(std::exception_ptr ep)
{
    try {
        // The exception is rethrown to read its text; anything not derived from std::exception
        // gets a fixed text.
        std::rethrow_exception(ep);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

void showConnectionFailure()
{
    // The message box is always shown on the user-interface thread, even when the failure happened
    // in a pool thread.
    RunOnUserInterfaceThread(
        [] { ShowMessageBox(kConnectionFailedMessage, MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok); });
}

// Tables with a load in flight; touched on the user-interface thread only.
QSet<const void *> &runningLoads()
{
    // Only the user-interface thread touches this set, so it needs no lock.
    static QSet<const void *> set;
    return set;
}

}  // namespace

bool IsUserInterfaceThread()
{
    auto *app = QCoreApplication::instance();
    // Without an application object, no thread counts as the user-interface thread.
    return app && QThread::currentThread() == app->thread();
}

// The cursor changes only on the user-interface thread of a GUI application; on_ records whether
// it must be restored.
WaitCursor::WaitCursor() : on_(IsUserInterfaceThread() && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
{
    if (on_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    if (on_) QGuiApplication::restoreOverrideCursor();
}

void WaitCursor::end()
{
    if (on_) QGuiApplication::restoreOverrideCursor();
    // Cleared so the destructor does not restore the cursor a second time.
    on_ = false;
}

bool OpenConnectionWithRetry(DSConnection &connection, bool reportFailure, OpenTrace *trace)
{
    // Closed first, so every attempt starts from a fresh handle.
    connection.Close();
    // The trace clock starts once and keeps running, so times from several calls share one origin.
    if (trace && !trace->clock.isValid()) trace->clock.start();
    WaitCursor waiting;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (trace) trace->attemptStartMs.push_back(trace->clock.elapsed());
        try {
            connection.Open();
            return true;
        } catch (const std::exception &e) {
            if (trace) trace->errors.push_back(QString::fromUtf8(e.what()));
            connection.Close();
            // The pause blocks the calling thread, which may be the user-interface thread.
            QThread::msleep(kOpenPauseMs);
        }
    }
    // The cursor is restored before the failure message, so the box does not appear under a wait
    // cursor.
    waiting.end();
    if (reportFailure) showConnectionFailure();
    return false;
}

namespace {

// GuardedCall's body: the error of the call, or null when it ran (or when the
// connection could not be opened: *opened tells).
std::exception_ptr guardedRun(DSConnection &description, const std::function<void(TServerMethods1Client &)> &call,
                              bool reportFailure, bool usePrivateCopy, bool *opened)
{
    std::unique_ptr<DSConnection> copy;
    // The private copy lives in the unique_ptr until return; conn refers either to it or to the
    // caller's connection.
    DSConnection &conn = usePrivateCopy ? *(copy = description.CloneDescription()) : description;
    *opened = OpenConnectionWithRetry(conn, reportFailure);
    // A failed open returns null like a success; *opened tells the caller which it was.
    if (!*opened) return nullptr;
    WaitCursor waiting;
    try {
        {
            // The proxy is scoped so that it is destroyed before the connection closes.
            TServerMethods1Client proxy(conn);
            call(proxy);
        }
        conn.Close();
        return nullptr;
    } catch (...) {
        conn.Close();
        return std::current_exception();
    }
}

}  // namespace

bool GuardedCall(DSConnection &description, const std::function<void(TServerMethods1Client &)> &call,
                 bool reportFailure, bool usePrivateCopy, QString *errorOut)
{
    bool opened = false;
    const std::exception_ptr error = guardedRun(description, call, reportFailure, usePrivateCopy, &opened);
    if (error && errorOut) *errorOut = errorText(error);
    // True means failure, either because the connection never opened or because the call threw.
    // errorOut is set only in the second case.
    return !opened || error;
}

QString MethodRefusalText(std::exception_ptr error)
{
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const RemoteError &e) {
        // Only a RemoteError whose reason is "method" yields text; every other failure gives an
        // empty string.
        if (e.reason == "method") return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

FetchOutcome GuardedFetch(DSConnection &description, const std::function<void(TServerMethods1Client &)> &call)
{
    bool opened = false;
    // A fetch always uses a private copy and shows no failure box itself; the error goes to the
    // log.
    const std::exception_ptr error = guardedRun(description, call, /*reportFailure=*/false, /*usePrivateCopy=*/true, &opened);
    if (error) qWarning("%s", qPrintable(errorText(error)));
    // The refusal text stays empty for transport and other failures, so RunRemoteCall shows the
    // general connection message.
    return {!opened || error, MethodRefusalText(error)};
}

bool UnguardedCall(DSConnection &description, const std::function<void(TServerMethods1Client &)> &call,
                   bool reportFailure, bool usePrivateCopy)
{
    std::unique_ptr<DSConnection> copy;
    DSConnection &conn = usePrivateCopy ? *(copy = description.CloneDescription()) : description;
    // Returns false only when opening failed; exceptions from the call reach the caller after the
    // connection is closed.
    if (!OpenConnectionWithRetry(conn, reportFailure)) return false;
    WaitCursor waiting;
    try {
        {
            TServerMethods1Client proxy(conn);
            call(proxy);
        }
        conn.Close();
    } catch (...) {
        conn.Close();
        throw;
    }
    return true;
}

void DirectCall(DSConnection &connection, const std::function<void(TServerMethods1Client &)> &call)
{
    WaitCursor waiting;
    // There is no retry: an Open failure is thrown straight to the caller, and the given
    // connection is used as it is.
    connection.Open();
    try {
        {
            TServerMethods1Client proxy(connection);
            call(proxy);
        }
        connection.Close();
    } catch (...) {
        connection.Close();
        throw;
    }
}

void RunInBackground(std::function<void()> body, std::function<void()> continuation, QObject *context)
{
    // Without a context, the continuation runs on the application object's thread.
    QObject *target = context ? context : QCoreApplication::instance();
    QPointer<QObject> guard(target);
    QThreadPool::globalInstance()->start([body = std::move(body), continuation = std::move(continuation), guard,
                                          target]() mutable {
        std::exception_ptr error;
        try {
            body();
        } catch (...) {
            error = std::current_exception();
        }
        // If the target was destroyed while the body ran, the continuation and any error are
        // dropped.
        if (!guard) return;
        QMetaObject::invokeMethod(
            target,
            [continuation = std::move(continuation), error] {
                if (continuation) continuation();
                // The continuation runs before the error is reported, so it can restore the
                // interface first.
                if (error) ReportUnhandledError(errorText(error));
            },
            Qt::QueuedConnection);
    });
}

void RunOnUserInterfaceThread(const std::function<void()> &procedure)
{
    // A call from the user-interface thread, or with no application, runs directly and lets
    // exceptions propagate.
    if (IsUserInterfaceThread() || !QCoreApplication::instance()) {
        procedure();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                procedure();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    // The exception caught on the user-interface thread is rethrown on the calling thread.
    if (error) std::rethrow_exception(error);
}

void ReportUnhandledError(const QString &text)
{
    RunOnUserInterfaceThread([&] { ShowMessageBox(text, MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok); });
}

bool IsLoadRunning(const void *table) { return runningLoads().contains(table); }

// A plain bool fetch becomes a FetchOutcome with no refusal text, so a failure shows the general
// message.
bool RunRemoteCall(const TabLoad &target, std::function<bool()> fetch, std::function<void(bool failed)> finish)
{
    return RunRemoteCall(
        target, [fetch = std::move(fetch)] { return FetchOutcome{fetch(), {}}; }, std::move(finish));
}

bool RunRemoteCall(const TabLoad &target, std::function<FetchOutcome()> fetch, std::function<void(bool failed)> finish)
{
    Q_ASSERT(IsUserInterfaceThread());
    // A second load of a table that is still loading returns false, and neither fetch nor finish
    // runs.
    if (target.table && runningLoads().contains(target.table)) return false;
    if (target.table) runningLoads().insert(target.table);

    // Shared by the pool thread, which writes it, and the continuation, which reads it after the
    // fetch has ended.
    auto state = std::make_shared<FetchOutcome>();

    if (auto *gif = qobject_cast<TGifResim *>(target.busy.data())) gif->GosterAnim();
    else if (target.busy) target.busy->show();
    if (target.grid) target.grid->setEnabled(false);
    // detach runs before the fetch starts, and attach runs in the continuation after it ends.
    if (target.detach) target.detach();

    RunInBackground([state, fetch = std::move(fetch)] { *state = fetch(); },
                    [state, target, finish = std::move(finish)] {
                        // The table is removed before finish runs, so finish may start a new load
                        // of the same table.
                        if (target.table) runningLoads().remove(target.table);
                        if (target.attach) target.attach();
                        if (target.grid) target.grid->setEnabled(true);
                        if (finish) finish(state->failed);
                        if (auto *gif = qobject_cast<TGifResim *>(target.busy.data())) gif->GizleDurdur();
                        else if (target.busy) target.busy->hide();
                        // The message comes after the busy indicator is hidden, showing either the
                        // server's refusal or the general connection message.
                        if (state->failed)
                            ShowMessageBox(state->refusal.isEmpty() ? kConnectionFailedMessage : state->refusal,
                                           MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok);
                    });
    return true;
}

}  // namespace tarsel
