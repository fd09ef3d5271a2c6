// PushChannelClient against a real tarsel-server: registration, the reply
// true to a notification, the notified() signal on the owner's thread,
// reconnecting after a server restart, and stop().

#include "remote/pushchannel.h"
#include "tests/support/push_notify.h"
#include "tests/support/serverprocess.h"
#include "tests/support/testhttp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <thread>

using namespace tarsel;
using namespace tarsel::test;
using namespace std::chrono_literals;

namespace {

// Processes events until cond holds or timeoutMs passes.
template <class F>
bool WaitFor(F cond, int timeoutMs = 30000)
{
    // The deadline is fixed once before the loop and cond is checked first, so a condition that
    // already holds returns true at once. Each pass runs queued events for up to 20 ms and then
    // sleeps 5 ms. QSignalSpy counts and queued slot calls only advance through that processing,
    // which is why every wait on a signal here goes through this function.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Waits for the notify command while the event loop keeps running.
NotifyOutcome NotifyWhileProcessingEvents(const ServerProcess &srv, const QString &message)
{
    // The WaitFor result is not checked: if 120 s pass without an answer, f.get() blocks until the
    // command ends. Events keep running meanwhile, so the client's queued signals reach this
    // thread during the command.
    auto f = NotifyAsync(srv, message);
    WaitFor([&] { return f.wait_for(0s) == std::future_status::ready; }, 120000);
    return f.get();
}

// Each test gets its own demo server and a session token opened for machine DEMO-BAYI as user
// BAYI. An empty token stops the test in SetUp before its body runs.
class PushClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        srv.start({"--demo"});
        HttpClient http;  // a push connection needs a session
        token = QByteArray::fromStdString(OpenSession(http, srv.url(""), "DEMO-BAYI", "BAYI"));
        ASSERT_FALSE(token.isEmpty());
    }
    ServerProcess srv{ServerProcess::Database::FromEnvironment};
    QByteArray token;
};

} // namespace

TEST(PushClientUrl, PointsAtThePushPath)
{
    // The host is trimmed and an IPv6 literal is put in brackets; the port and the /datasnap/push
    // path are appended unchanged.
    EXPECT_EQ(PushChannelClient::pushUrl("127.0.0.1", 9090).toString(), "ws://127.0.0.1:9090/datasnap/push");
    EXPECT_EQ(PushChannelClient::pushUrl(" sunucu.tarsel.example ", 9090).toString(),
              "ws://sunucu.tarsel.example:9090/datasnap/push");
    EXPECT_EQ(PushChannelClient::pushUrl("::1", 9090).toString(), "ws://[::1]:9090/datasnap/push");
    PushChannelClient c;
    EXPECT_EQ(c.channel(), "KelvasOto");
    EXPECT_EQ(c.managerId(), "KelvasOtoId");
    EXPECT_EQ(c.callbackId(), "KelvasOto");
    EXPECT_FALSE(c.clientId().isEmpty());
    // A second instance gets a different clientId, so ids are made per object.
    EXPECT_NE(PushChannelClient().clientId(), c.clientId());
}

TEST_F(PushClient, ReceivesANotificationOnItsOwnThreadAndRepliesTrue)
{
    PushChannelClient client;
    client.setSessionToken(token);
    client.setCallbackId("GeriBildirim");
    QSignalSpy registered(&client, &PushChannelClient::registered);
    std::vector<QJsonValue> args;
    std::vector<QThread *> threads;
    std::vector<int> spreads;
    // The receiver context is the client itself, so the lambda runs on the client's thread, which
    // is the test thread here. Recording currentThread lets the test check that delivery happened
    // there.
    QObject::connect(&client, &PushChannelClient::notified, &client, [&](const QJsonValue &arg, int spreadMs) {
        args.push_back(arg);
        threads.push_back(QThread::currentThread());
        spreads.push_back(spreadMs);
    });
    // The spy and the slot are attached before start, so the first registered signal cannot be
    // missed.
    client.start("127.0.0.1", srv.port());
    ASSERT_TRUE(WaitFor([&] { return registered.count() == 1; })) << srv.log();
    EXPECT_TRUE(client.isRegistered());
    EXPECT_EQ(AdminClientCount(srv), 1);
    EXPECT_NE(srv.log().find(client.clientId().toStdString() + " (GeriBildirim)"), std::string::npos) << srv.log();

    const NotifyOutcome o = NotifyWhileProcessingEvents(srv, "merhaba dünya");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.clients, 1) << o.out;
    // clients counts the clients the command reached and replied counts those that answered; here
    // each is one.
    EXPECT_EQ(o.replied, 1) << o.out;
    ASSERT_TRUE(WaitFor([&] { return args.size() == 1; }));
    EXPECT_EQ(args[0], QJsonValue("merhaba dünya"));
    EXPECT_EQ(threads[0], QThread::currentThread());
    EXPECT_EQ(spreads[0], 0);  // one client: refresh at once

    // Two notifications give two signals.
    NotifyWhileProcessingEvents(srv, "bir");
    // The third signal carries "iki", which shows that the notifications arrive in the order they
    // were sent.
    NotifyWhileProcessingEvents(srv, "iki");
    ASSERT_TRUE(WaitFor([&] { return args.size() == 3; }));
    EXPECT_EQ(args[2], QJsonValue("iki"));
}

TEST_F(PushClient, RepliesEvenWhileTheOwnerThreadIsBusy)
{
    PushChannelClient client;
    client.setSessionToken(token);
    QSignalSpy registered(&client, &PushChannelClient::registered);
    QSignalSpy notified(&client, &PushChannelClient::notified);
    client.start("127.0.0.1", srv.port());
    ASSERT_TRUE(WaitFor([&] { return registered.count() == 1; })) << srv.log();

    // This thread does not process events until the command has finished:
    // the answer comes from the channel's own thread.
    const NotifyOutcome o = RunNotify(srv, "meşgul");
    // RunNotify does not process events on this thread, yet a reply arrives. The answer therefore
    // comes from the channel's own thread, while notified waits in this thread's queue.
    EXPECT_EQ(o.replied, 1) << o.out << o.err;
    EXPECT_EQ(notified.count(), 0);  // queued for this thread, not delivered yet
    ASSERT_TRUE(WaitFor([&] { return notified.count() == 1; }));
    EXPECT_EQ(notified.at(0).at(0).value<QJsonValue>(), QJsonValue("meşgul"));
}

TEST_F(PushClient, ReconnectsAfterAServerRestart)
{
    PushChannelClient client;
    client.setSessionToken(token);
    // Short reconnect delays keep the repeated attempts and the reconnect inside WaitFor's 30 s
    // limit.
    client.setReconnectDelays(100, 1000);
    QSignalSpy registered(&client, &PushChannelClient::registered);
    QSignalSpy disconnected(&client, &PushChannelClient::disconnected);
    QSignalSpy notified(&client, &PushChannelClient::notified);
    client.start("127.0.0.1", srv.port());
    ASSERT_TRUE(WaitFor([&] { return registered.count() == 1; })) << srv.log();

    // The port is read before stop, so the restarted server listens where the client keeps trying.
    const quint16 port = srv.port();
    ASSERT_EQ(srv.stop(), 0) << srv.log();
    ASSERT_TRUE(WaitFor([&] { return disconnected.count() >= 1; }));
    EXPECT_FALSE(client.isRegistered());
    // Attempts against the stopped server fail and are retried.
    ASSERT_TRUE(WaitFor([&] { return disconnected.count() >= 2; }));

    srv.restart({"--demo", "--port", QString::number(port)});  // its sessions are kept
    // The old token is still accepted after the restart, so the client registers a second time
    // without opening a new session.
    ASSERT_TRUE(WaitFor([&] { return registered.count() == 2; })) << srv.log();
    EXPECT_TRUE(client.isRegistered());

    const NotifyOutcome o = NotifyWhileProcessingEvents(srv, "yeniden");
    EXPECT_EQ(o.clients, 1) << o.out << o.err;
    EXPECT_EQ(o.replied, 1) << o.out;
    ASSERT_TRUE(WaitFor([&] { return notified.count() == 1; }));
}

TEST_F(PushClient, StopLeavesTheChannelAndNothingFollows)
{
    PushChannelClient client;
    client.setSessionToken(token);
    QSignalSpy registered(&client, &PushChannelClient::registered);
    QSignalSpy notified(&client, &PushChannelClient::notified);
    client.start("127.0.0.1", srv.port());
    ASSERT_TRUE(WaitFor([&] { return registered.count() == 1; })) << srv.log();
    client.stop();
    EXPECT_FALSE(client.isRunning());
    // stop takes effect at once: isRunning and state change before any event is processed, while
    // the server's client count only drops to zero later.
    EXPECT_EQ(client.state(), PushChannelClient::State::Stopped);
    EXPECT_TRUE(WaitForClientCount(srv, 0)) << srv.log();

    const NotifyOutcome o = NotifyWhileProcessingEvents(srv, "kimse");
    EXPECT_EQ(o.clients, 0) << o.out;
    // One round of events flushes any queued notified call before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(notified.count(), 0);

    // It can be started again, and two clients are counted separately.
    PushChannelClient other;
    other.setSessionToken(token);
    QSignalSpy otherRegistered(&other, &PushChannelClient::registered);
    // A stopped client can be started again; its registered count reaches 2 while the new client's
    // count is 1.
    client.start("127.0.0.1", srv.port());
    other.start("127.0.0.1", srv.port());
    ASSERT_TRUE(WaitFor([&] { return registered.count() == 2 && otherRegistered.count() == 1; }));
    const NotifyOutcome both = NotifyWhileProcessingEvents(srv, "ikisi");
    EXPECT_EQ(both.clients, 2) << both.out;
    EXPECT_EQ(both.replied, 2) << both.out;
}

int main(int argc, char **argv)
{
    // The QCoreApplication must exist before any test runs, because the tests process events and
    // rely on queued signals.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
