// The announcement file reader and the lookup of a route's file.
#include "reslib/Cp932.h"
#include "sound/TapeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

// The cases are written as readable UTF-8 and converted here to the code page that the parser
// takes.
QByteArray sjis(const char* utf8)
{
    return toCp932(QString::fromUtf8(utf8));
}

// One whole file and the entries it must give, each as text, step flag and sound flag, in the
// order of the columns.
struct Good {
    const char* name;
    QByteArray bytes;
    std::vector<TapeEntry> expected;
};

TEST(TapeFileTest, ReadsWellFormedFiles)
{
    // Blanks around an unquoted field are dropped, so "\t-3 " gives -3, but blanks inside quotes
    // are kept. A doubled quote stands for a single one. The last case is given as raw bytes, so
    // its result does not depend on the encoder used for the others.
    const std::vector<Good> cases = {
        {"crlf",
         sjis("次は、市役所前です。,1,2\r\n発車します,0,0\r\n"),
         {{QString::fromUtf8("次は、市役所前です。"), 1, 2}, {QString::fromUtf8("発車します"), 0, 0}}},
        {"lone lf and no final line end",
         sjis("あ,0,1\nい,1,3"),
         {{QString::fromUtf8("あ"), 0, 1}, {QString::fromUtf8("い"), 1, 3}}},
        {"quoted text holds commas and doubled quotes",
         sjis("\"次は、\"\"駅前\"\"、終点です\",2,1\r\n"),
         {{QString::fromUtf8("次は、\"駅前\"、終点です"), 2, 1}}},
        {"spaces around flags and text",
         sjis("  ようこそ  , 1 ,\t-3 \r\n"),
         {{QString::fromUtf8("ようこそ"), 1, -3}}},
        {"spaces after the closing quote",
         sjis("\" 先頭に空白\"  ,0,0"),
         {{QString::fromUtf8(" 先頭に空白"), 0, 0}}},
        {"16-bit limits and a plus sign", sjis("a,-32768,+32767"), {{QStringLiteral("a"), -32768, 32767}}},
        {"empty text", sjis(",0,0\r\n"), {{QString(), 0, 0}}},
        {"blank lines at the very end are not entries",
         sjis("a,0,0\r\n\r\n \r\n"),
         {{QStringLiteral("a"), 0, 0}}},
        {"empty file", QByteArray(), {}},
        {"wave dash of the code page", QByteArray("\x81\x60,0,0", 6), {{QString(QChar(0xFF5E)), 0, 0}}},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.name);
        const TapeReadResult r = parseTapeFile(c.bytes);
        // The reason is read only when the assertion fails, since a successful result has no error
        // to look into.
        ASSERT_TRUE(r.ok()) << r.error->reason.toStdString();
        // The sizes must match before the loop below uses one index for both lists.
        ASSERT_EQ(r.entries.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(r.entries[i].Text, c.expected[i].Text);
            EXPECT_EQ(r.entries[i].StepFlag, c.expected[i].StepFlag);
            EXPECT_EQ(r.entries[i].SoundFlag, c.expected[i].SoundFlag);
        }
    }
}

TEST(TapeFileTest, RefusesMalformedFiles)
{
    // UTF-8 bytes of a katakana word followed by a comma: as CP932 the last
    // lead byte is followed by a comma, which is no trail byte.
    const QByteArray utf8 = QString::fromUtf8("テスト,0,0\r\n").toUtf8();
    // This checks the sample itself: its nine bytes before the comma pair up four times and leave
    // 0x88 over. If it were valid CP932, the last case would test nothing.
    ASSERT_FALSE(fromCp932Strict(utf8).has_value());

    // Lines count from 1, and 0 means that the file as a whole could not be decoded. An open quote
    // is reported on the line where it starts, hence 2. The flag limits are those of a signed
    // 16-bit number, so 70000 and -32769 both fall outside.
    const struct {
        const char* name;
        QByteArray bytes;
        int line;
    } cases[] = {
        {"two fields", "a,1\r\n", 1},
        {"one field", "a\r\n", 1},
        {"four fields", "a,0,0,0\r\n", 1},
        {"non-numeric flag", "a,x,0\r\n", 1},
        {"flag with trailing letters", "a,1x,0\r\n", 1},
        {"empty flag", "a,,0\r\n", 1},
        {"flag out of 16-bit range", "a,0,70000\r\n", 1},
        {"flag just below the range", "a,-32769,0\r\n", 1},
        {"very long digit run", "a,0,99999999999999999999999999\r\n", 1},
        {"unterminated quote", "ok,0,0\r\n\"a,0,0\r\n", 2},
        {"text after the closing quote", "\"a\"b,0,0\r\n", 1},
        {"blank line between entries", "a,0,0\r\n\r\nb,0,0\r\n", 2},
        {"lone carriage return", "a,0,0\rb,0,0\r\n", 1},
        {"not CP932", utf8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TapeReadResult r = parseTapeFile(c.bytes);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error->line, c.line);
        // A refused file gives no entries at all, even when good lines such as "ok,0,0" came
        // before the bad one.
        EXPECT_TRUE(r.entries.empty());
    }
}

TEST(TapeFileTest, RefusesOversizedFilesBeforeReading)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("1tp.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A sparse file: the size alone must be enough to refuse it.
    ASSERT_TRUE(f.resize(kMaxTapeFileBytes + 1));
    f.close();
    EXPECT_FALSE(readTapeFile(f.fileName()).ok());
    // A missing file and a folder come back as a failed result like any other, so callers need to
    // check only ok().
    EXPECT_FALSE(readTapeFile(dir.filePath(QStringLiteral("missing.csv"))).ok());
    EXPECT_FALSE(readTapeFile(dir.path()).ok()) << "a folder is no file";
}

TEST(TapeFileTest, FindsTheRouteFileWithoutRegardToCase)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // The two spellings for route 3 are separate files only on a case-sensitive file system.
    for (const char* name : {"12Tp.csv", "7tp.CSV", "3tp.csv", "3TP.CSV"}) {
        QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The second case passes the folder with its separator already there, and the expected path
    // shows that it is not doubled.
    const struct {
        QString folderText;
        const char* route;
        QString expected;
    } cases[] = {
        {folder, "12", folder + QStringLiteral("/12Tp.csv")},
        {folder + u'/', "7", folder + QStringLiteral("/7tp.CSV")},
        {folder, "3", folder + QStringLiteral("/3tp.csv")}, // the exact name wins
        {folder, "5", folder + QStringLiteral("/5tp.csv")}, // none: the plain name, which fails to open
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        EXPECT_EQ(tapeFilePath(c.folderText, QString::fromLatin1(c.route)), c.expected);
    }
    // An empty folder text stays empty, because adding a separator would turn it into the root
    // folder. A trailing backslash already counts as a separator, so nothing is added to it.
    EXPECT_EQ(folderWithSeparator(QString()), QString());
    EXPECT_EQ(folderWithSeparator(QStringLiteral("a\\")), QStringLiteral("a\\"));
    EXPECT_EQ(folderWithSeparator(QStringLiteral("a")), QStringLiteral("a/"));
}

} // namespace
