// Where the client looks for its web browser module: beside the program
// first (the build tree), then the install's module folder.
#include "controls/webpage/webpage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using tarsel::WebEngineModuleCandidates;

TEST(WebEngineModule, SearchOrder)
{
    unsetenv("TARSEL_WEBENGINE_MODULE");
    const QStringList c = WebEngineModuleCandidates(QStringLiteral("/opt/x/bin"));
    ASSERT_GE(c.size(), 3);
    EXPECT_EQ(c[0], QStringLiteral("/opt/x/bin/libtarsel_webengine.so"));
    // The installed layout relative to the program: an unpacked package
    // finds its module wherever it was unpacked.
    EXPECT_EQ(c[1], QDir::cleanPath(QStringLiteral("/opt/x/bin/" TARSEL_WEBENGINE_RELDIR "/libtarsel_webengine.so")));
    EXPECT_TRUE(c[1].startsWith(QLatin1String("/opt/x/"))) << c[1].toStdString();
    EXPECT_TRUE(c[1].endsWith(QLatin1String("/tarselb2b/libtarsel_webengine.so")));
    EXPECT_EQ(c.back(), QStringLiteral(TARSEL_WEBENGINE_DIR "/libtarsel_webengine.so"));
}

TEST(WebEngineModule, TheEnvironmentNamesTheOnlyFile)
{
    setenv("TARSEL_WEBENGINE_MODULE", "/tmp/elsewhere.so", 1);
    EXPECT_EQ(WebEngineModuleCandidates(QStringLiteral("/opt/x/bin")), QStringList{QStringLiteral("/tmp/elsewhere.so")});
    unsetenv("TARSEL_WEBENGINE_MODULE");
}

// An installed layout (bin/ and lib/tarselb2b/ of one prefix) against a
// build tree (the module beside the program): beside wins, the installed
// folder is next, and with neither the usual place is named.
TEST(WebEngineModule, BesideTheProgramFirstThenTheInstalledFolder)
{
    unsetenv("TARSEL_WEBENGINE_MODULE");
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QStringList c = WebEngineModuleCandidates(bin);
    const QString beside = c[0], installed = c[1];
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).absolutePath()));
    const auto touch = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    };
    const struct {
        bool beside, inLib;
        QString expected;
    } cases[] = {{false, false, beside}, {false, true, installed}, {true, false, beside}, {true, true, beside}};
    for (const auto &k : cases) {
        QFile::remove(beside);
        QFile::remove(installed);
        if (k.beside) ASSERT_TRUE(touch(beside));
        if (k.inLib) ASSERT_TRUE(touch(installed));
        // Unless this machine has the package installed, the configured folder holds none.
        if (!k.beside && !k.inLib && QFileInfo::exists(c.back())) continue;
        EXPECT_EQ(tarsel::FindWebEngineModule(bin), k.expected) << "beside " << k.beside << " lib " << k.inLib;
    }
}

}  // namespace
