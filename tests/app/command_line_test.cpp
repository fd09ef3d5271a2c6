// The client's answers that need no window (--version, --help,
// --print-computer-id) work without a display, as over ssh or in a script.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace {

// exitCode stays -1 when the run timed out or did not end normally. out holds standard output
// followed by standard error, so any message either way can be searched.
struct Answer {
    int exitCode = -1;
    QString out;
};

Answer RunWithoutDisplay(const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing all three variables leaves the child no display to reach, as over ssh, so each
    // answer must be produced without opening a window.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARSEL_CLIENT_EXE), arguments);
    // A run longer than 30 s is killed and reaped and returns the default Answer, whose exit code
    // of -1 fails the check below.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

}  // namespace

TEST(CommandLine, AnswersWithoutADisplay)
{
    struct Case {
        QStringList arguments;
        QStringList mustContain;
    } cases[] = {
        {{"--version"}, {"TarselB2B 8.0"}},
        {{"-v"}, {"TarselB2B 8.0"}},
        {{"--help"}, {"--print-computer-id", "--version", "--tour <klasör>", "Seçenekler"}},
        {{"--print-computer-id"}, {}},
    };
    // Every case must exit with 0 and print each listed text. The --print-computer-id case lists
    // no text; its output is checked after the loop.
    for (const Case &c : cases) {
        const Answer a = RunWithoutDisplay(c.arguments);
        EXPECT_EQ(a.exitCode, 0) << c.arguments.join(' ').toStdString() << "\n" << a.out.toStdString();
        for (const QString &text : c.mustContain)
            EXPECT_TRUE(a.out.contains(text)) << c.arguments.join(' ').toStdString() << " lacks " << text.toStdString()
                                              << "\n" << a.out.toStdString();
    }
    // The computer identifier is one non-empty line, the same every time.
    const Answer id = RunWithoutDisplay({"--print-computer-id"});
    // The trimmed output must be non-empty and have no inner newline, i.e. exactly one line.
    EXPECT_FALSE(id.out.trimmed().isEmpty());
    EXPECT_EQ(id.out.trimmed().count('\n'), 0) << id.out.toStdString();
    // A third start must print exactly the same text, so the identifier does not change between
    // runs.
    EXPECT_EQ(RunWithoutDisplay({"--print-computer-id"}).out, id.out);
}
