// Announced streams: the bytes count only when exactly the announced number
// arrived; whole files: written completely or not at all.

#include "util/download.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarsel;

TEST(ReadAnnouncedStream, OnlyTheAnnouncedNumberOfBytesCounts)
{
    const struct {
        int size;
        qint64 announced;
        bool kept;
    } cases[] = {
        {5000, 5000, true},  {1500, 1500, true},  {1024, 1024, true},   {3072, 3072, true}, {2048, 2048, true},
        {5000, 6000, false}, {1500, 1501, false}, {2048, 1024, false},  // longer than announced
        {5000, 0, false},    {0, 0, false},       {0, 10, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " announced " + std::to_string(c.announced));
        QBuffer b;
        b.setData(QByteArray(c.size, 'x'));
        b.open(QIODevice::ReadOnly);
        b.seek(b.size());  // the stream is read from its start wherever it stands
        const std::optional<QByteArray> read = ReadAnnouncedStream(&b, c.announced);
        ASSERT_EQ(read.has_value(), c.kept);
        if (read) {
            EXPECT_EQ(read->size(), c.size);
        }
    }
    EXPECT_FALSE(ReadAnnouncedStream(nullptr, 10));
}

TEST(SaveWholeFile, WritesTheWholeFileOrLeavesTheOldOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dekont.pdf"));
    ASSERT_TRUE(SaveWholeFile(path, QByteArray("%PDF-1.4 first")));
    ASSERT_TRUE(SaveWholeFile(path, QByteArray("%PDF-1.4 second")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-1.4 second"));
    f.close();
    // A folder that does not exist: nothing is written, nothing is left behind.
    EXPECT_FALSE(SaveWholeFile(dir.filePath(QStringLiteral("yok/dekont.pdf")), QByteArray("x")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"dekont.pdf"});
}
