// The client's connections over TLS against a real tarsel-server whose
// certificate comes from a throw-away CA (tests/support/testca.h): the
// remote calls (DSConnection), the push channel (wss), a download
// (HttpGet) and the pictures' network access; a server the client cannot
// verify is refused with the Turkish text, the detail going to the log.

#include "remote/clienttls.h"
#include "remote/dsconnection.h"
#include "remote/pushchannel.h"
#include "signin/httpget.h"
#include "tests/support/serverprocess.h"
#include "tests/support/signin.h"
#include "tests/support/testca.h"
#include "tests/support/uitestutil.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

#include <mutex>
#include <thread>

using namespace tarsel;
using namespace tarsel::test;
using namespace std::chrono_literals;

namespace {

// Collects what the program writes to the log (qWarning and friends).
class LogCapture {
public:
    // The handler is installed per fixture, but the buffer is static and shared, so messages from
    // earlier tests stay until someone calls clear(), which the tests do before the step whose log
    // they check.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static std::string text()
    {
        std::lock_guard<std::mutex> lock(m_);
        return text_;
    }
    static void clear()
    {
        std::lock_guard<std::mutex> lock(m_);
        text_.clear();
    }

private:
    // Messages can arrive from any thread that logs, so the mutex guards the shared buffer. Type
    // and context are dropped, and each message ends in a newline so a find over text() sees whole
    // lines.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        std::lock_guard<std::mutex> lock(m_);
        text_ += message.toStdString() + "\n";
    }
    static inline std::mutex m_;
    static inline std::string text_;
    QtMessageHandler previous_ = nullptr;
};

// Held as a std::string so EXPECT_EQ compares contents with e.what() rather than two pointers.
const std::string kNotVerified = kCertificateNotVerifiedText;

} // namespace

class TlsClientTest : public ::testing::Test {
protected:
    // One CA and one TLS server serve the whole suite. The server is started with the CA's chain
    // and key, so its port speaks TLS, and TearDownTestSuite deletes the server before the CA its
    // files came from.
    static void SetUpTestSuite()
    {
        ca_ = new TestCa;
        srv_ = new ServerProcess;
        srv_->start({"--demo", "--tls-cert", QString::fromStdString(ca_->serverChainCertFile()), "--tls-key",
                     QString::fromStdString(ca_->serverKeyFile())});
    }
    static void TearDownTestSuite()
    {
        delete srv_;
        delete ca_;
    }

    // This only fills in a description; nothing touches the network until Open(). An empty caFile
    // stays an empty CaFile, which is the "system issuers only" case below.
    static std::unique_ptr<DSConnection> Connection(bool tls, const std::string &caFile, quint16 port)
    {
        auto c = std::make_unique<DSConnection>();
        c->HostName = QStringLiteral("127.0.0.1");
        c->Port = QString::number(port);
        c->UseTls = tls;
        c->CaFile = QString::fromStdString(caFile);
        return c;
    }

    static TestCa *ca_;
    static ServerProcess *srv_;
    LogCapture log_;
};
TestCa *TlsClientTest::ca_ = nullptr;
ServerProcess *TlsClientTest::srv_ = nullptr;

TEST_F(TlsClientTest, ACallOverHttpsSucceedsWhenTheClientTrustsTheIssuer)
{
    auto c = Connection(true, ca_->caFile(), srv_->port());
    EXPECT_TRUE(c->BaseUrl().startsWith("https://127.0.0.1:")) << c->BaseUrl().toStdString();
    ASSERT_NO_THROW(c->Open());
    // A nonzero status only shows that an HTTP answer came back over TLS, whatever its code.
    const HttpResult r = c->Post(QStringLiteral("BuyukGetir"), R"({"params":["1"]})");
    EXPECT_NE(r.status, 0);
    // The server logs the call once its answer is written: wait for the line.
    EXPECT_TRUE(WaitFor([] { return srv_->log().find("POST BuyukGetir") != std::string::npos; }, 10000))
        << srv_->log();
    // The private copy of a call keeps the TLS settings.
    auto copy = c->CloneDescription();
    // The clone is opened as well, so its copied CaFile must really let it verify the server, not
    // just compare equal.
    EXPECT_TRUE(copy->UseTls);
    EXPECT_EQ(copy->CaFile, c->CaFile);
    EXPECT_NO_THROW(copy->Open());
}

TEST_F(TlsClientTest, AServerThatDoesNotVerifyIsRefusedWithTheTurkishText)
{
    // Two ways to fail verification: no extra issuer at all, and an issuer that did not sign the
    // server's certificate.
    struct Case {
        const char *name;
        std::string caFile;
    } cases[] = {
        {"system issuers only", ""},
        {"another issuer", ca_->otherCaFile()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the log checks below cannot pass on lines left by the other case.
        LogCapture::clear();
        auto conn = Connection(true, c.caFile, srv_->port());
        try {
            conn->Open();
            ADD_FAILURE() << "the connection was opened";
        } catch (const ConnectionError &e) {
            EXPECT_EQ(std::string(e.what()), kNotVerified);
        }
        // The exception carries only the user's text; the log must carry the Turkish detail and
        // the exact https URL, host and port included.
        const std::string log = LogCapture::text();
        EXPECT_NE(log.find("sertifika doğrulanamadı"), std::string::npos) << log;
        EXPECT_NE(log.find("https://127.0.0.1:" + std::to_string(srv_->port())), std::string::npos) << log;
    }
}

TEST_F(TlsClientTest, AMismatchOfSchemesFailsWithoutHanging)
{
    ServerProcess plainServer;
    plainServer.start();
    struct Case {
        const char *name;
        bool tls;
        quint16 port;
        // Each case tries the wrong scheme for its port: https against the plain server started
        // just above, and plain http against the suite's TLS server.
        std::string expected;  // empty: any text but the certificate one
    } cases[] = {
        {"https to a plain port", true, plainServer.port(), kSecureConnectionFailedText},
        {"http to a TLS port", false, srv_->port(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = Connection(c.tls, ca_->caFile(), c.port);
        // A 2000 ms connect timeout with the 15 s bound below turns a hang into a failure instead
        // of a stuck test.
        conn->ConnectTimeoutMs = 2000;
        const auto began = std::chrono::steady_clock::now();
        try {
            conn->Open();
            ADD_FAILURE() << "the connection was opened";
        } catch (const ConnectionError &e) {
            // What http gets back from a TLS port is not fixed, so that case only demands some
            // text other than the certificate one.
            if (!c.expected.empty())
                EXPECT_EQ(std::string(e.what()), c.expected);
            else
                EXPECT_NE(std::string(e.what()), kNotVerified);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - began, 15s);
    }
}

TEST_F(TlsClientTest, ThePushChannelRegistersOverWss)
{
    auto conn = Connection(true, ca_->caFile(), srv_->port());
    // The session token comes from an https sign-in and must be set before start(), since
    // registration carries it.
    test::SignInAs(*conn, QStringLiteral("BAYI"));  // the sign-in travels over https too
    PushChannelClient client;
    client.setTls(true);
    client.setCaFile(QString::fromStdString(ca_->caFile()));
    client.setSessionToken(conn->SessionToken);
    QSignalSpy registered(&client, &PushChannelClient::registered);
    client.start(QStringLiteral("127.0.0.1"), srv_->port());
    EXPECT_EQ(client.url().scheme(), "wss");
    // Registration is asynchronous, so this polls the spy for up to 30000 ms and dumps the server
    // log on timeout.
    ASSERT_TRUE(WaitFor([&] { return registered.count() == 1; }, 30000)) << srv_->log();
    // Finding the client id in the server log confirms the server itself saw this registration.
    EXPECT_NE(srv_->log().find(client.clientId().toStdString()), std::string::npos);
    client.stop();
}

TEST_F(TlsClientTest, ThePushChannelRefusesAServerItCannotVerify)
{
    PushChannelClient client;
    client.setTls(true);
    client.setCaFile(QString::fromStdString(ca_->otherCaFile()));
    // No session token is set here; verification must fail before any registration could be tried.
    client.setReconnectDelays(200, 200);
    QSignalSpy registered(&client, &PushChannelClient::registered);
    QSignalSpy disconnected(&client, &PushChannelClient::disconnected);
    LogCapture::clear();
    client.start(QStringLiteral("127.0.0.1"), srv_->port());
    ASSERT_TRUE(WaitFor([&] { return disconnected.count() >= 1; }, 30000));
    // The first first() picks the earliest disconnected emission; the second picks its first
    // argument, the reason text.
    EXPECT_EQ(disconnected.first().first().toString().toStdString(), kNotVerified);
    EXPECT_EQ(registered.count(), 0);
    client.stop();
    EXPECT_NE(LogCapture::text().find("bildirim kanalının sertifikası doğrulanamadı"), std::string::npos)
        << LogCapture::text();
}

TEST_F(TlsClientTest, TheWebPortServesHttpsToTheDownloadAndThePictures)
{
    // The web port is separate from the call port and is reached with plain HttpGet options
    // instead of a DSConnection.
    const QString health = QStringLiteral("https://127.0.0.1:%1/health").arg(srv_->webPort());
    HttpGetOptions o;
    o.url = health;
    o.caFile = QString::fromStdString(ca_->caFile());
    const HttpGetResult ok = HttpGet(o);
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    EXPECT_EQ(ok.status, 200);

    // Only the CA changes between the two downloads, so the refusal can come from nothing but
    // verification.
    o.caFile = QString::fromStdString(ca_->otherCaFile());
    const HttpGetResult refused = HttpGet(o);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.toStdString(), kNotVerified);

    // The pictures' network access trusts the same issuer (a manager of its
    // own for each case: a manager keeps its connections).
    struct Case {
        std::string caFile;
        bool served;
    } cases[] = {{ca_->caFile(), true}, {ca_->otherCaFile(), false}};
    for (const Case &c : cases) {
        QNetworkAccessManager nam;
        QNetworkRequest request{QUrl(health)};
        request.setSslConfiguration(ClientSslConfiguration(QString::fromStdString(c.caFile)));
        QNetworkReply *reply = nam.get(request);
        ASSERT_TRUE(WaitFor([&] { return reply->isFinished(); }));
        // Compares success as a boolean with the case's expectation, so both directions are
        // checked by one line.
        EXPECT_EQ(reply->error() == QNetworkReply::NoError, c.served) << reply->errorString().toStdString();
        reply->deleteLater();
    }
}

// Each libcurl code must map to a fixed Turkish sentence. The raw libcurl message and URL are the
// same in every case, so only the code can decide the text; two codes sharing a sentence
// (RECV_ERROR and GOT_NOTHING) is expected.
TEST(TransportFailures, EveryLibcurlFailureReachesTheUserInTurkish)
{
    struct Case {
        int code;
        const char *text;
    } cases[] = {
        {CURLE_COULDNT_CONNECT, "Sunucuya bağlanılamadı."},
        {CURLE_COULDNT_RESOLVE_HOST, "Sunucunun adresi bulunamadı."},
        {CURLE_OPERATION_TIMEDOUT, "Sunucu zamanında yanıt vermedi."},
        {CURLE_RECV_ERROR, "Sunucu ile bağlantı kesildi."},
        {CURLE_GOT_NOTHING, "Sunucu ile bağlantı kesildi."},
        {CURLE_PARTIAL_FILE, "Sunucunun yanıtı yarım kaldı."},
        {CURLE_PEER_FAILED_VERIFICATION, tarsel::kCertificateNotVerifiedText},
        {CURLE_SSL_CONNECT_ERROR, tarsel::kSecureConnectionFailedText},
        {CURLE_TOO_MANY_REDIRECTS, "Sunucu ile iletişim kurulamadı."},
    };
    // Streaming c.code names the failing case, since the loop has no SCOPED_TRACE.
    for (const Case &c : cases)
        EXPECT_EQ(tarsel::CurlFailureText(c.code, "Failed to connect to 127.0.0.1 port 1: Connection refused",
                                          QStringLiteral("http://127.0.0.1:1/")),
                  QString::fromUtf8(c.text))
            << c.code;
}
