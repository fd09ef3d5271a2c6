// TLS on both ports of a real tarsel-server, with a certificate of a
// throw-away CA (tests/support/testca.h): HTTPS answers on both ports, the
// chain is sent, plain HTTP on a TLS port fails, and a certificate or key
// that cannot be used stops the start with exit code 1.

#include "tests/support/serverprocess.h"
#include "tests/support/testca.h"
#include "tests/support/testhttp.h"

#include <gtest/gtest.h>

using namespace tarsel::test;
using namespace std::chrono_literals;

namespace {

std::string Https(quint16 port, const std::string &path)
{
    return "https://127.0.0.1:" + std::to_string(port) + path;
}

QStringList TlsArgs(const std::string &cert, const std::string &key)
{
    return {"--tls-cert", QString::fromStdString(cert), "--tls-key", QString::fromStdString(key)};
}

} // namespace

class TlsServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ca_ = new TestCa; }
    static void TearDownTestSuite()
    {
        delete ca_;
        ca_ = nullptr;
    }
    static TestCa *ca_;
};
TestCa *TlsServerTest::ca_ = nullptr;

TEST_F(TlsServerTest, BothPortsAnswerHttpsAndRefusePlainHttp)
{
    ServerProcess srv;
    srv.start(TlsArgs(ca_->serverChainCertFile(), ca_->serverKeyFile()));
    HttpClient https;
    https.setCaFile(ca_->caFile());
    for (const quint16 port : {srv.port(), srv.webPort()}) {
        SCOPED_TRACE(port);
        const HttpResult r = https.get(Https(port, "/health"));
        ASSERT_EQ(r.curlCode, 0) << r.curlError;
        EXPECT_EQ(r.status, 200);

        // A plain request is no TLS handshake: no answer, the connection ends.
        RawConnection plain(port);
        ASSERT_TRUE(plain.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_FALSE(plain.readResponse(5s).has_value());
        EXPECT_TRUE(plain.waitClosed(5s));
    }
    const HttpResult handshake = https.get(Https(srv.port(), "/datasnap/handshake"));
    EXPECT_EQ(handshake.status, 200);
    EXPECT_NE(srv.log().find("TLS el sıkışması başarısız"), std::string::npos) << srv.log();
    EXPECT_EQ(srv.stop(), 0) << srv.log();
}

TEST_F(TlsServerTest, ASeparateChainFileIsSentWithTheCertificate)
{
    // The client trusts the root only: without the intermediate from the
    // server the certificate does not verify.
    ServerProcess srv;
    QStringList args = TlsArgs(ca_->serverCertFile(), ca_->serverKeyFile());
    args << "--tls-chain" << QString::fromStdString(ca_->intermediateFile());
    srv.start(args);
    HttpClient https;
    https.setCaFile(ca_->caFile());
    const HttpResult r = https.get(Https(srv.port(), "/health"));
    ASSERT_EQ(r.curlCode, 0) << r.curlError;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(srv.stop(), 0) << srv.log();
}

TEST_F(TlsServerTest, AClientTrustingAnotherIssuerRefusesTheServer)
{
    ServerProcess srv;
    srv.start(TlsArgs(ca_->serverChainCertFile(), ca_->serverKeyFile()));
    HttpClient https;
    https.setCaFile(ca_->otherCaFile());
    const HttpResult r = https.get(Https(srv.port(), "/health"));
    EXPECT_EQ(r.curlCode, 60) << r.curlError;  // CURLE_PEER_FAILED_VERIFICATION
    EXPECT_EQ(srv.stop(), 0) << srv.log();
}

TEST_F(TlsServerTest, AnUnusableCertificateOrKeyStopsTheStart)
{
    const std::string garbage = ca_->write("garbage.pem", "-----BEGIN CERTIFICATE-----\nbm90aGluZw==\n-----END CERTIFICATE-----\n");
    struct Case {
        const char *name;
        std::string cert, key;
        const char *says;
    } cases[] = {
        {"missing certificate", ca_->folder() + "/yok.pem", ca_->serverKeyFile(), "sertifika dosyası okunamıyor"},
        {"missing key", ca_->serverChainCertFile(), ca_->folder() + "/yok.key", "anahtar dosyası okunamıyor"},
        {"not a certificate", garbage, ca_->serverKeyFile(), "sertifika okunamadı"},
        {"key of another certificate", ca_->serverChainCertFile(), ca_->otherKeyFile(), "özel anahtar sertifikaya ait değil"},
    };
    QTemporaryDir data;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = {"serve", "--listen", "127.0.0.1", "--port", "0", "--web-port", "0", "--data-dir", data.path()};
        args << TlsArgs(c.cert, c.key);
        const auto r = ServerProcess::run(args, 30s);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Sunucu başlatılmadı"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("listening on"), std::string::npos) << r.out;
    }
    // A certificate without its key is a settings error.
    QStringList args = {"serve", "--port", "0", "--data-dir", data.path(), "--tls-cert",
                        QString::fromStdString(ca_->serverCertFile())};
    const auto half = ServerProcess::run(args, 30s);
    EXPECT_EQ(half.exitCode, 2) << half.err;
    EXPECT_NE(half.err.find("birlikte verilmeli"), std::string::npos) << half.err;
}
