// Deployment settings file.

#include "util/deployment.h"
#include "util/folders.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tarsel;

namespace {

// Each test gets a fresh temporary folder. writeConf writes the given bytes there as
// tarselb2b.conf, replacing any earlier content, and returns the path.
class DeploymentTest : public ::testing::Test {
protected:
    QString writeConf(const QByteArray &content)
    {
        const QString path = dir.filePath(QStringLiteral("tarselb2b.conf"));
        QFile f(path);
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros cannot be used in a
        // function that returns a value. A failed open is reported and the test continues.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
};

// The built-in values that a missing file, any rejected value and the shipped example must all
// yield.
void ExpectDefaults(const DeploymentSettings &d)
{
    const DeploymentSettings defaults;
    EXPECT_EQ(d.serverHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(d.serverPort, 9090);
    EXPECT_EQ(d.connectTimeoutMs, 2000);
    EXPECT_EQ(d.webSiteBase, QStringLiteral("http://127.0.0.1:9091/"));
    EXPECT_EQ(d.outsideAddressBase, QStringLiteral("http://127.0.0.1:9091/"));
    EXPECT_EQ(d.downloadUrl, QStringLiteral("http://127.0.0.1:9091/TarselSetup"));
    EXPECT_TRUE(d.aliases.isEmpty());
}

TEST_F(DeploymentTest, MissingFileGivesDefaults)
{
    const DeploymentSettings d = LoadDeploymentSettings(dir.filePath(QStringLiteral("none.conf")));
    ExpectDefaults(d);
    EXPECT_FALSE(d.fileFound);
    EXPECT_TRUE(d.warnings.isEmpty());
}

TEST_F(DeploymentTest, ReadsEveryKey)
{
    // Covers every top-level key plus an [aliases] section. The expectations require that alias
    // keys are upper-cased (wd-abc123 becomes WD-ABC123), that spaces around "=" are trimmed, and
    // that webSiteBase gains a trailing slash.
    const DeploymentSettings d = LoadDeploymentSettings(writeConf(
        "serverHost = b2b.tarsel.example\n"
        "serverPort=9190\n"
        "connectTimeoutMs=3500\n"
        "webSiteBase=https://www.tarsel.example/b2b\n"
        "outsideAddressBase=http://ip.tarsel.example/\n"
        "downloadUrl=https://www.tarsel.example/indir/TarselSetup.exe\n"
        "\n"
        "[aliases]\n"
        "S3Z9NB0K123456=100000000001\n"
        "wd-abc123 = 100000000002\n"
        "0A1B_2C3D_4E5F_6071_8293_A4B5_C6D7_E8F9.=100000000003\n"));
    EXPECT_TRUE(d.fileFound);
    EXPECT_TRUE(d.warnings.isEmpty()) << d.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(d.serverHost, QStringLiteral("b2b.tarsel.example"));
    EXPECT_EQ(d.serverPort, 9190);
    EXPECT_EQ(d.connectTimeoutMs, 3500);
    EXPECT_EQ(d.webSiteBase, QStringLiteral("https://www.tarsel.example/b2b/"));  // base gets its "/"
    EXPECT_EQ(d.outsideAddressBase, QStringLiteral("http://ip.tarsel.example/"));
    EXPECT_EQ(d.downloadUrl, QStringLiteral("https://www.tarsel.example/indir/TarselSetup.exe"));
    const QMap<QString, QString> expected{
        {QStringLiteral("S3Z9NB0K123456"), QStringLiteral("100000000001")},
        {QStringLiteral("WD-ABC123"), QStringLiteral("100000000002")},
        {QStringLiteral("0A1B_2C3D_4E5F_6071_8293_A4B5_C6D7_E8F9."), QStringLiteral("100000000003")},
    };
    EXPECT_EQ(d.aliases, expected);
}

TEST_F(DeploymentTest, SettingsInTheGeneralSectionAreReadToo)
{
    // An explicit [General] header must be read the same way as lines outside any section.
    const DeploymentSettings d = LoadDeploymentSettings(writeConf("[General]\nserverPort=9999\n"));
    EXPECT_EQ(d.serverPort, 9999);
}

TEST_F(DeploymentTest, GarbageFallsBackToDefaults)
{
    // Each bad line is written alone. Every one must leave all settings at their defaults and
    // produce exactly one warning. The lines cover ports that are non-integer or outside 1..65535,
    // timeouts that are not positive, addresses that are not http(s) with a host, and hosts that
    // are empty or contain a space.
    const struct {
        const char *line;
    } cases[] = {
        {"serverPort=abc"},        {"serverPort=0"},          {"serverPort=70000"},
        {"serverPort=90.5"},       {"connectTimeoutMs=-5"},   {"connectTimeoutMs=0"},
        {"connectTimeoutMs=lots"}, {"webSiteBase=ftp://tarsel.example/"},
        {"outsideAddressBase=not an address"}, {"downloadUrl=http://"},
        {"serverHost="},           {"serverHost=two words"},
    };
    for (const auto &c : cases) {
        // writeConf truncates the file, so each case starts from a file holding only its own line.
        const DeploymentSettings d = LoadDeploymentSettings(writeConf(QByteArray(c.line) + "\n"));
        ExpectDefaults(d);
        EXPECT_EQ(d.warnings.size(), 1) << c.line;
    }
}

TEST_F(DeploymentTest, GoodValuesSurviveBadNeighbours)
{
    // One rejected key must not stop the others: the host is taken, both bad values fall back to
    // their defaults, and one warning is given per bad line.
    const DeploymentSettings d =
        LoadDeploymentSettings(writeConf("serverPort=abc\nserverHost=10.0.0.5\nconnectTimeoutMs=-1\n"));
    EXPECT_EQ(d.serverHost, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(d.serverPort, 9090);
    EXPECT_EQ(d.connectTimeoutMs, 2000);
    EXPECT_EQ(d.warnings.size(), 2);
}

TEST_F(DeploymentTest, AddressWithCommaIsOneValue)
{
    // The INI reader would split a comma-separated value into a list.
    const DeploymentSettings d = LoadDeploymentSettings(writeConf("downloadUrl=http://x.example/a,b\n"));
    EXPECT_EQ(d.downloadUrl, QStringLiteral("http://x.example/a,b"));
}

TEST_F(DeploymentTest, EmptyAliasEntriesAreIgnored)
{
    // An alias with an empty value is dropped and reported once.
    const DeploymentSettings d = LoadDeploymentSettings(writeConf("[aliases]\nABC=\n"));
    EXPECT_TRUE(d.aliases.isEmpty());
    EXPECT_EQ(d.warnings.size(), 1);
}

TEST_F(DeploymentTest, ShippedExampleIsValid)
{
    // The example file shipped in the source folder must load without warnings and match the
    // defaults exactly, so the example and the built-in values cannot drift apart.
    const DeploymentSettings d =
        LoadDeploymentSettings(QStringLiteral(TARSEL_UTIL_SOURCE_DIR "/tarselb2b.conf.example"));
    EXPECT_TRUE(d.fileFound);
    EXPECT_TRUE(d.warnings.isEmpty()) << d.warnings.join(QLatin1Char('\n')).toStdString();
    ExpectDefaults(d);
}

TEST_F(DeploymentTest, PathBesideTheProgramOrFromTheEnvironment)
{
    // Both variables are saved so the process environment can be restored at the end for later
    // tests in the same run.
    const QByteArray saved = qgetenv("TARSEL_CONFIG");
    const QByteArray savedSys = qgetenv("TARSEL_SYSCONFDIR");
    unsetenv("TARSEL_CONFIG");
    setenv("TARSEL_SYSCONFDIR", "/nonexistent", 1);  // this machine's /etc/tarsel stays out
    const QString besideProgram = DeploymentSettingsPath();
    EXPECT_TRUE(besideProgram.endsWith(QLatin1String("/tarselb2b.conf")));
    // Without TARSEL_CONFIG, the path is tarselb2b.conf in the running executable's folder,
    // compared here through the Linux /proc/self/exe link.
    EXPECT_EQ(QFileInfo(besideProgram).absolutePath(), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());

    // TARSEL_CONFIG replaces the lookup: its value is returned as given, even for a path this test
    // never creates.
    setenv("TARSEL_CONFIG", "/etc/tarsel/other.conf", 1);
    EXPECT_EQ(DeploymentSettingsPath(), QStringLiteral("/etc/tarsel/other.conf"));
    if (saved.isNull())
        unsetenv("TARSEL_CONFIG");
    else
        setenv("TARSEL_CONFIG", saved.constData(), 1);
    if (savedSys.isNull())
        unsetenv("TARSEL_SYSCONFDIR");
    else
        setenv("TARSEL_SYSCONFDIR", savedSys.constData(), 1);
}

// Where a settings file is looked for: beside the program first, then the
// system folder; with neither, the path beside the program (the defaults).
TEST(SettingsFileOrder, BesideTheProgramThenTheSystemFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath(QStringLiteral("bin")), system = root.filePath(QStringLiteral("etc"));
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(system));
    const QString beside = program + QStringLiteral("/x.conf"), etc = system + QStringLiteral("/x.conf");
    const struct {
        bool beside, etc;
        QString expected;
    } cases[] = {
        {true, false, beside},   // a copy of the program with its own settings
        {false, true, etc},      // an installed package
        {true, true, beside},    // the program's own file wins
        {false, false, beside},  // none: the defaults, reported as the usual place
    };
    // Each case removes both files and creates only the ones it asks for, so the four combinations
    // never affect each other.
    for (const auto &c : cases) {
        QFile::remove(beside);
        QFile::remove(etc);
        for (const auto &[want, path] : {std::pair{c.beside, beside}, std::pair{c.etc, etc}})
            if (want) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        EXPECT_EQ(FindSettingsFile(QStringLiteral("x.conf"), program, system), c.expected)
            << "beside " << c.beside << " etc " << c.etc;
    }
    // A folder of that name is not a file.
    QFile::remove(beside);
    // A folder at the beside path, with no system file present, still gives the beside path.
    ASSERT_TRUE(QDir().mkpath(beside));
    EXPECT_EQ(FindSettingsFile(QStringLiteral("x.conf"), program, system), beside);
}

// The process's own path: with no file beside the test program, the file in
// the system folder ($TARSEL_SYSCONFDIR, /etc/tarsel without it) is read.
TEST_F(DeploymentTest, TheSystemFolderWhenNothingIsBesideTheProgram)
{
    const QByteArray savedConfig = qgetenv("TARSEL_CONFIG"), savedSys = qgetenv("TARSEL_SYSCONFDIR");
    unsetenv("TARSEL_CONFIG");
    unsetenv("TARSEL_SYSCONFDIR");
    // Without TARSEL_SYSCONFDIR the system folder is /etc/tarsel; with it, the variable's value is
    // used as it is.
    EXPECT_EQ(SystemSettingsFolder(), QStringLiteral("/etc/tarsel"));
    const QString conf = writeConf("serverPort=4711\n");
    setenv("TARSEL_SYSCONFDIR", dir.path().toLocal8Bit().constData(), 1);
    EXPECT_EQ(SystemSettingsFolder(), dir.path());
    const QString beside = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/tarselb2b.conf");
    // The system folder is reached only when no tarselb2b.conf sits beside the test binary.
    // Otherwise these checks are skipped, so that machine's own file cannot make the test fail.
    if (!QFileInfo::exists(beside)) {
        EXPECT_EQ(DeploymentSettingsPath(), conf);
        EXPECT_EQ(LoadDeploymentSettings(DeploymentSettingsPath()).serverPort, 4711);
    }
    // TARSEL_CONFIG still names the one file.
    setenv("TARSEL_CONFIG", "/elsewhere/b.conf", 1);
    EXPECT_EQ(DeploymentSettingsPath(), QStringLiteral("/elsewhere/b.conf"));
    // Restores both variables, unsetting those that were absent before the test.
    for (const auto &[name, saved] : {std::pair{"TARSEL_CONFIG", savedConfig}, std::pair{"TARSEL_SYSCONFDIR", savedSys}})
        if (saved.isNull())
            unsetenv(name);
        else
            setenv(name, saved.constData(), 1);
}

}  // namespace

// serverTls accepts true, false and 1, while any other word gives a warning and leaves TLS off. A
// relative caFile is resolved against the settings file's folder, so tarsel-ca.pem becomes the
// absolute path inside dir.
TEST_F(DeploymentTest, TlsKeysAndTheirDefaults)
{
    EXPECT_FALSE(DeploymentSettings().serverTls);
    EXPECT_TRUE(DeploymentSettings().caFile.isEmpty());
    QFile ca(dir.filePath(QStringLiteral("tarsel-ca.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    // The CA file holds only a header line; the cases check only its path and the warning count.
    ca.write("-----BEGIN CERTIFICATE-----\n");
    ca.close();
    struct Case {
        QByteArray text;
        bool tls;
        QString caFile;  // empty: none
        int warnings;
    } cases[] = {
        {"serverTls=true\ncaFile=tarsel-ca.pem\n", true, QFileInfo(ca).absoluteFilePath(), 0},
        {"serverTls=false\n", false, {}, 0},
        {"serverTls=1\ncaFile=" + QFileInfo(ca).absoluteFilePath().toUtf8() + "\n", true,
         QFileInfo(ca).absoluteFilePath(), 0},
        {"serverTls=belki\n", false, {}, 1},
        // A CA file that is not there is kept (and reported): the
        // connections then refuse rather than trust less than asked.
        {"serverTls=true\ncaFile=yok.pem\n", true, dir.filePath(QStringLiteral("yok.pem")), 1},
    };
    for (const Case &c : cases) {
        // Labels every failure in this loop with the settings text of its case.
        SCOPED_TRACE(c.text.toStdString());
        const DeploymentSettings d = LoadDeploymentSettings(writeConf(c.text));
        EXPECT_EQ(d.serverTls, c.tls);
        EXPECT_EQ(d.caFile, c.caFile);
        EXPECT_EQ(d.warnings.size(), c.warnings) << d.warnings.join(u'|').toStdString();
    }
}
