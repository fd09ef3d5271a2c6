// Streams travel binary-safe and whole: a server method returning bytes of
// every value, a large stream, and a short stream that is refused.

#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "server/net/httpserver.h"
#include "server/net/rpc.h"
#include "generated/servermethods_gen.h"

#include <gtest/gtest.h>

using namespace tarsel;

namespace {

QByteArray everyByte(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) b[i] = char((i * 7 + i / 256) & 0xFF);
    return b;
}

// The transport alone is under test here: every call may pass.
class PassAll : public server::CallGuard {
public:
    void method(const wire::MethodDecl &) override {}
    void parameter(wire::Mark, qint32) override {}
    void sessionRecord(const TSonucBilgisi *) override {}
};

// Methods answering streams of a chosen size, for the transport alone.
class StreamMethods : public server::AnnouncementsStub {
public:
    qsizetype size = 0;
    QString name = QStringLiteral("Fiyat Listesi Ekim.pdf");

    QByteArray BelgeIndir(qint32 sirano, qint64 &outSize, QString &adi) override
    {
        QByteArray data = everyByte(size + sirano);
        outSize = data.size();
        adi = name;
        return data;
    }
};

class InProcessServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server::HttpServerOptions opts;
        opts.address = "127.0.0.1";
        opts.port = 0;
        http = std::make_unique<server::HttpServer>(opts);
        http->setRpcHandler([this](server::Request req, server::ResponseCallback done) {
            if (req.rpcMethod.empty()) {
                done(server::Response::Json(200, R"({"server":"tarsel-server","protocol":1})"));
                return;
            }
            server::MethodGroups groups;
            groups.announcements = &methods;
            PassAll guard;
            done(server::AnswerCall(groups, guard, wire::FindMethod(req.rpcMethod), req.body));
        });
        http->start();
        conn.Port = QString::number(http->port());
    }
    void TearDown() override { http->stop(); }

    StreamMethods methods;
    std::unique_ptr<server::HttpServer> http;
    DSConnection conn;
};

}  // namespace

TEST_F(InProcessServer, StreamsAreBinarySafeWithTheirOutParameters)
{
    for (qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(1023), qsizetype(1024), qsizetype(3 * 1024 * 1024 + 5)}) {
        methods.size = size;
        ASSERT_TRUE(OpenConnectionWithRetry(conn, false));
        TServerMethods1Client proxy(conn);
        qint64 announced = -1;
        QString adi;
        QIODevice *stream = proxy.BelgeIndir(0, announced, adi);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(announced, size);
        EXPECT_EQ(adi, "Fiyat Listesi Ekim.pdf");
        // Read it the way the windows do: 1024-byte chunks until the announced length.
        QByteArray got;
        char chunk[1024];
        qint64 n;
        while ((n = stream->read(chunk, sizeof chunk)) > 0) got.append(chunk, n);
        EXPECT_EQ(got.size(), announced);
        EXPECT_TRUE(got == everyByte(size)) << "size " << size;
        conn.Close();
    }
}

TEST_F(InProcessServer, ProgressIsReportedAsTheBodyArrives)
{
    methods.size = 3 * 1024 * 1024 + 5;
    ASSERT_TRUE(OpenConnectionWithRetry(conn, false));
    std::vector<std::pair<qint64, qint64>> seen;
    conn.OnReceive = [&seen](qint64 got, qint64 expected) { seen.emplace_back(got, expected); };
    TServerMethods1Client proxy(conn);
    qint64 size = 0;
    QString adi;
    proxy.BelgeIndir(0, size, adi);
    ASSERT_GT(seen.size(), 1u);  // in pieces, not once at the end
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].second, size);
        if (i > 0) {
            EXPECT_GT(seen[i].first, seen[i - 1].first);
        }
    }
    EXPECT_EQ(seen.back().first, size);
    // A copy of the description does not take the observer.
    EXPECT_FALSE(conn.CloneDescription()->OnReceive);
    conn.OnReceive = nullptr;
    conn.Close();
}

TEST_F(InProcessServer, NonAsciiOutTextSurvivesTheStreamHeader)
{
    methods.size = 10;
    methods.name = QStringLiteral("İade Formu – Çağrı.xlsx");
    ASSERT_TRUE(OpenConnectionWithRetry(conn, false));
    TServerMethods1Client proxy(conn);
    qint64 size = 0;
    QString adi;
    proxy.BelgeIndir(2, size, adi);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(adi, methods.name);

    // A declared method these methods do not offer answers 501 with its name.
    try {
        proxy.SepetHepsiniSil(CopyOf(TSonucBilgisi()));
        FAIL();
    } catch (const RemoteError &e) {
        EXPECT_EQ(e.status, 501);
        EXPECT_NE(std::string(e.what()).find("SepetHepsiniSil"), std::string::npos);
    }
}
