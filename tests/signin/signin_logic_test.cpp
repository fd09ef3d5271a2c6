// Rules of the sign-in and the self-update that need no server: the
// settings file, the sign-in decision, the self-update texts, the outside
// address query and the download request.

#include "remote/baglantiu.h"
#include "signin/dosyaindir.h"
#include "signin/httpget.h"
#include "signin/inifile.h"
#include "signin/outsideaddress.h"
#include "signin/signindecision.h"
#include "signin/signinsettings.h"
#include "tests/support/testhttpd.h"
#include "util/usertype.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>

using namespace tarsel;
using tarsel::test::HttpdAnswer;
using tarsel::test::HttpdRequest;
using tarsel::test::TestHttpd;

// ------------------------------------------------------------ INI file

TEST(IniFile, KeysAreWrittenLiterallyInUtf8AndTheFileIsPrivate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ayar.ini"));
    ASSERT_TRUE(SaveSignInSettings(path, QStringLiteral("ŞÜKRÜ"), QStringLiteral("ÇİĞ1"), false));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, QByteArray("[kullanici]\nisim=ŞÜKRÜ\nsifre=ÇİĞ1\nhatırla=0\n"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniFile, RewritingKeepsOtherContentAndReplacesValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ayar.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; not ours\n[baska]\nx = 1\n\n[KULLANICI]\nISIM=ESKI\nhatırla=5\n");
    f.close();
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ASSERT_TRUE(SaveSignInSettings(path, QStringLiteral("YENI"), QStringLiteral("1234"), true));
    const auto ini = IniFile::Load(path);
    ASSERT_TRUE(ini.has_value());
    EXPECT_EQ(ini->readString(QStringLiteral("baska"), QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(ini->readString(QStringLiteral("kullanici"), QStringLiteral("isim")), QStringLiteral("YENI"));
    EXPECT_EQ(ini->readString(QStringLiteral("kullanici"), QStringLiteral("sifre")), QStringLiteral("1234"));
    EXPECT_TRUE(ini->readBool(QStringLiteral("kullanici"), QStringLiteral("hatırla"), false));
    EXPECT_TRUE(ini->toText().startsWith(QStringLiteral("; not ours\n[baska]\nx=1\n")));
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // a rewrite makes an older file private too
}

TEST(IniFile, RememberFlagReadsAnyWholeNumberOtherThanZeroAsTrue)
{
    struct Case {
        const char *text;
        bool remember;
        bool fieldsLoaded;
    };
    const Case cases[] = {
        {"[kullanici]\nisim=A\nsifre=B\nhatırla=1\n", true, true},
        {"[kullanici]\nisim=A\nsifre=B\nhatırla=7\n", true, true},
        {"[kullanici]\nisim=A\nsifre=B\nhatırla=-1\n", true, true},
        {"[kullanici]\nisim=A\nsifre=B\nhatırla=0\n", false, false},
        {"[kullanici]\nisim=A\nsifre=B\nhatırla=evet\n", true, true},  // not a number: the default (true)
        {"[kullanici]\nisim=A\nsifre=B\n", true, true},               // missing: the default
        {"[kullanici]\nisim=A\nsifre=B\nhatirla=0\n", true, true},    // another key (dotted i) is not ours
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ayar.ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        const RememberedSignIn r = LoadSignInSettings(path);
        EXPECT_TRUE(r.fileFound);
        EXPECT_EQ(r.remember, c.remember);
        EXPECT_EQ(r.name, c.fieldsLoaded ? QStringLiteral("A") : QString());
        EXPECT_EQ(r.password, c.fieldsLoaded ? QStringLiteral("B") : QString());
    }
    QTemporaryDir dir;
    const RememberedSignIn missing = LoadSignInSettings(dir.filePath(QStringLiteral("yok.ini")));
    EXPECT_FALSE(missing.fileFound);
    EXPECT_TRUE(missing.remember);
    EXPECT_TRUE(missing.name.isEmpty());
}

TEST(IniFile, UnwritableFolderGivesAReasonAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("yok/ayar.ini"));  // the folder does not exist
    QString error;
    EXPECT_FALSE(SaveSignInSettings(path, QStringLiteral("A"), QStringLiteral("B"), true, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("ayar.ini"))) << error.toStdString();
}

// ------------------------------------------------------------ sign-in decision

TEST(SignInDecision, TableInItsOrder)
{
    auto record = [](int version, bool known) {
        TSonucBilgisi r;
        r.setVersion(version);
        r.setVarmi(known);
        r.setADI(QStringLiteral("BAYI"));
        return r;
    };
    using V = SignInAnswer::Verdict;
    struct Case {
        bool lookupFailed;
        TSonucBilgisi rec;
        std::optional<V> credentials;  // the server's verdict on what was typed
        SignInDecision expected;
    };
    const Case cases[] = {
        {true, record(7, false), std::nullopt, SignInDecision::LookupFailed},
        {true, record(8, true), V::Accepted, SignInDecision::LookupFailed},
        // The version is checked before the credentials and the machine.
        {false, record(7, true), V::Refused, SignInDecision::SelfUpdate},
        {false, record(7, true), V::Accepted, SignInDecision::SelfUpdate},
        {false, record(9, false), std::nullopt, SignInDecision::SelfUpdate},
        {false, record(8, false), std::nullopt, SignInDecision::UnknownMachine},
        {false, record(8, true), V::Accepted, SignInDecision::Accepted},
        {false, record(8, true), V::Inactive, SignInDecision::Inactive},
        {false, record(8, true), V::Refused, SignInDecision::WrongCredentials},
        // Credentials that were never checked are not accepted.
        {false, record(8, true), std::nullopt, SignInDecision::WrongCredentials},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(DecideSignIn(c.lookupFailed, c.rec, c.credentials), c.expected);
    }
    // When the self-update window returns, the sign-in goes on.
    EXPECT_EQ(DecideSignIn(false, record(7, true), V::Accepted, true), SignInDecision::Accepted);
    EXPECT_TRUE(WritesSettings(SignInDecision::Inactive));
    EXPECT_FALSE(WritesSettings(SignInDecision::UnknownMachine));
    EXPECT_FALSE(WritesSettings(SignInDecision::SelfUpdate));
}

TEST(SignInDecision, TypedLettersBecomeCapitals)
{
    EXPECT_EQ(SignInCapitals(QStringLiteral("bayi")), QStringLiteral("BAYI"));
    EXPECT_EQ(SignInCapitals(QStringLiteral("şükrü ığ")), QStringLiteral("ŞÜKRÜ IĞ"));
    EXPECT_TRUE(IsSalesStaff(1));
    EXPECT_TRUE(IsSalesStaff(2));
    EXPECT_FALSE(IsSalesStaff(3));
    EXPECT_FALSE(IsSalesStaff(0));
}

// ------------------------------------------------------------ self-update texts

TEST(SelfUpdate, NoticeAndProgressTexts)
{
    EXPECT_TRUE(UpdateNoticeText(9).endsWith(QStringLiteral("Version: 9-8")));
    EXPECT_TRUE(UpdateNoticeText(9).startsWith(QStringLiteral("Tarsel Otomotiv B2B Programının\nYeni versiyonu")));
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    EXPECT_EQ(DownloadProgressText(1536 * 1024, 3 * 1024 * 1024, tr),
              QStringLiteral("Bilgi: %50,00  İndirilen: 1,50/3,00 Mb"));
    // No digit grouping, even for big files.
    EXPECT_EQ(DownloadProgressText(qint64(2000) * 1024 * 1024, qint64(4000) * 1024 * 1024, tr),
              QStringLiteral("Bilgi: %50,00  İndirilen: 2000,00/4000,00 Mb"));
    EXPECT_EQ(DownloadProgressText(10, 0, tr), QString());
    EXPECT_EQ(DownloadProgressText(10, -1, tr), QString());
}

// ------------------------------------------------------------ HTTP

TEST(OutsideAddress, RetriesUntilTheServiceAnswersAndTrimsTheAnswer)
{
    std::atomic<int> calls{0};
    TestHttpd httpd([&](const HttpdRequest &) {
        const int n = ++calls;
        HttpdAnswer a;
        if (n == 1) a.status = 500;                 // an HTTP error
        else if (n == 2) a.hangUp = true;           // the connection breaks
        else if (n == 3) a.delayMs = 2500;          // longer than the read time-out
        else a.body = " \r\n203.0.113.7\r\n\t";
        return a;
    });
    OutsideAddressQuery q;
    q.url = httpd.url(QStringLiteral("/ip.php"));
    q.retryPauseMs = 50;
    QStringList errors;
    q.onRetry = [&](const QString &e) { errors << e; };
    EXPECT_EQ(q.run(), QStringLiteral("203.0.113.7"));
    EXPECT_GE(calls.load(), 4);
    ASSERT_GE(errors.size(), 3);
    EXPECT_EQ(errors[0], QStringLiteral("HTTP 500"));
    EXPECT_TRUE(errors[2].contains(QStringLiteral("1500"))) << errors[2].toStdString();
    EXPECT_EQ(httpd.requests().front().path, QByteArray("/ip.php"));
}

TEST(OutsideAddress, CanBeAbandonedWhileItRetries)
{
    TestHttpd httpd([](const HttpdRequest &r) {
        HttpdAnswer a;
        a.status = 503;
        if (r.path == "/slow/ip.php") a.delayMs = 10000;  // abandoned while waiting for the answer
        return a;
    });
    for (const QString &path : {QStringLiteral("/ip.php"), QStringLiteral("/slow/ip.php")}) {
        SCOPED_TRACE(path.toStdString());
        const std::size_t before = httpd.requests().size();
        std::atomic<bool> cancel{false};
        OutsideAddressQuery q;
        q.url = httpd.url(path);
        q.retryPauseMs = 100;
        q.cancelled = [&] { return cancel.load(); };
        QString result = QStringLiteral("unset");
        std::thread t([&] { result = q.run(); });
        while (httpd.requests().size() < before + 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = true;
        t.join();
        EXPECT_EQ(result, QString());
    }
}

TEST(HttpGet, FollowsRedirectsAndSendsTheDownloadHeaders)
{
    TestHttpd httpd([](const HttpdRequest &r) {
        HttpdAnswer a;
        if (r.path == "/download/latest") {
            a.status = 302;
            a.headers = {{"Location", "/files/TarselSetup"}};
        } else {
            a.contentType = "application/octet-stream";
            a.body = QByteArray(5000, 'z');
        }
        return a;
    });
    HttpGetOptions o;
    o.url = httpd.url(QStringLiteral("/download/latest"));
    o.followRedirects = true;
    o.acceptEncoding = kDownloadAcceptEncoding;
    o.userAgent = kDownloadUserAgent;
    o.headers = {{"Accept", kDownloadAccept}, {"Accept-Language", kDownloadAcceptLanguage}};
    qint64 lastTotal = 0, lastNow = 0;
    o.progress = [&](qint64 total, qint64 now) {
        lastTotal = total;
        lastNow = now;
    };
    const HttpGetResult r = HttpGet(o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.size(), 5000);
    EXPECT_EQ(r.redirects, 1);
    EXPECT_EQ(lastTotal, 5000);
    EXPECT_EQ(lastNow, 5000);
    const auto reqs = httpd.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].path, QByteArray("/files/TarselSetup"));
    for (const HttpdRequest &req : reqs) {
        EXPECT_EQ(req.header("Accept"), kDownloadAccept);
        EXPECT_EQ(req.header("Accept-Encoding"), kDownloadAcceptEncoding);
        EXPECT_EQ(req.header("Accept-Language"), kDownloadAcceptLanguage);
        EXPECT_EQ(req.header("User-Agent"), kDownloadUserAgent);
        EXPECT_TRUE(req.header("Cookie").isEmpty());
    }
}

TEST(HttpGet, UnreachableAddressGivesAnErrorText)
{
    // A port that was free a moment ago: nothing listens there.
    quint16 port;
    {
        TestHttpd probe([](const HttpdRequest &) { return HttpdAnswer{}; });
        port = probe.port();
    }
    HttpGetOptions o;
    o.url = QStringLiteral("http://127.0.0.1:%1/TarselSetup").arg(port);
    o.connectTimeoutMs = 2000;
    const HttpGetResult r = HttpGet(o);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}
