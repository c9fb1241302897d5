// The spool file: text read back whole across its pieces, and kept in memory when no file can be made.
#include "instrument/CTextSpool.h"
#include "tests/support/GuiTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QString ReadBack(const CTextSpool& spool)
{
    QString text;
    EXPECT_TRUE(spool.ForEachPiece([&](QStringView piece) {
        text += piece;
        return true;
    }));
    return text;
}

TEST(TextSpoolTest, CharactersSplitBetweenPiecesComeBackWhole)
{
    vtest::GuiApp();
    CTextSpool spool;
    // Two-byte characters (µ) at an odd offset: some fall across the boundary of two pieces.
    QString text = QStringLiteral("x");
    while (text.size() < CTextSpool::kPieceBytes * 3 / 2)
        text += QStringLiteral("12,5 \u00B5g\n");
    spool.Append(QStringView(text).left(1000));
    spool.Append(QStringView(text).mid(1000));
    EXPECT_EQ(spool.MemoryBytes(), 0) << spool.Error().toStdString();
    EXPECT_TRUE(ReadBack(spool) == text);
    spool.Clear();
    EXPECT_TRUE(spool.IsEmpty());
    EXPECT_TRUE(ReadBack(spool).isEmpty());
}

TEST(TextSpoolTest, WithoutAFileTheTextStaysInMemory)
{
    vtest::GuiApp();
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    QTemporaryDir dir;
    // A file where the folder should be: the spool folder cannot be made.
    QFile blocker(dir.filePath("cache"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CACHE_HOME", blocker.fileName().toLocal8Bit());
    CTextSpool spool;
    spool.Append(u"first\n");
    spool.Append(u"second\n");
    qputenv("XDG_CACHE_HOME", cache);
    EXPECT_TRUE(ReadBack(spool) == QStringLiteral("first\nsecond\n"));
    EXPECT_EQ(spool.MemoryBytes(), spool.Size());
    EXPECT_TRUE(spool.Error().contains(QStringLiteral("cannot make the folder")))
        << spool.Error().toStdString();
    EXPECT_TRUE(spool.FilePath().isEmpty());
}

} // namespace
