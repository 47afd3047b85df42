// The reading-override file: its lines, the longest-match rewrite, the size
// limit and the re-read of a changed file.
#include "sound/OpenJTalkEngine.h"
#include "sound/ReadingOverrides.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// Entries go in through add() in list order, so the apply tests that use this depend on neither
// the file parser nor a file on disk.
ReadingOverrides overridesOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    ReadingOverrides o;
    for (const auto& [w, r] : entries)
        o.add(u8(w), u8(r));
    return o;
}

TEST(ReadingOverridesApply, LongestMatchLeftToRightWithoutRescanning)
{
    // The words overlap on purpose: two pairs share a prefix, and the reading of "ab" is itself
    // the word "b", which has its own reading.
    const ReadingOverrides o = overridesOf({{"新田", "シンデン"},
                                            {"新田橋", "シンデンバシ"},
                                            {"北山", "キタヤマ"},
                                            {"北山口", "キタヤマグチ"},
                                            {"ab", "b"},
                                            {"b", "X"},
                                            {"台", "ダイ"}});
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"次は、新田橋です。", "次は、シンデンバシです。"}, // the longer form wins
        {"新田です。", "シンデンです。"},                   // the shorter where the longer does not fit
        {"新田新田橋", "シンデンシンデンバシ"},             // every occurrence
        {"北山台", "キタヤマダイ"},                         // matches next to each other
        {"北山口北", "キタヤマグチ北"},                     // a prefix alone at the end stays
        {"ab", "b"},                                        // a reading is not scanned again
        {"abb", "bX"},                                      // scanning goes on after it
        {"", ""},
        {"のりば", "のりば"},
    };
    // For "abb", "ab" matches at 0 and gives "b", then the scan resumes at index 2, where the last
    // "b" becomes "X": "bX". Scanning the output again would give "XX".
    for (const Case& c : cases)
        EXPECT_EQ(o.apply(u8(c.in)), u8(c.out)) << c.in;
}

TEST(ReadingOverridesApply, CharactersOutsideTheBasicPlaneMatchWhole)
{
    // In QString's UTF-16 the first character is a surrogate pair, so this two-character word is
    // three code units long. The second case shares only that pair with the word and must come
    // through unchanged.
    const ReadingOverrides o = overridesOf({{"𠮷野", "ヨシノ"}});
    EXPECT_EQ(o.apply(u8("𠮷野家")), u8("ヨシノ家"));
    EXPECT_EQ(o.apply(u8("𠮷田")), u8("𠮷田"));
}

TEST(ReadingOverridesParse, ReadsEntriesAndReportsDamagedLines)
{
    const QByteArray file = "\xEF\xBB\xBF"                   // BOM
                            "# comment\r\n"                  // 1
                            "\r\n"                           // 2
                            "  \t# indented comment\n"       // 3
                            " 北山台 \t=\tキタヤマダイ \r\n" // 4: trimmed
                            "no equals sign\n"               // 5
                            "=ヨミ\n"                        // 6
                            "書き=  \n"                      // 7
                            "式=a=b\n"                       // 8: first = splits
                            "bad \xff\xfe=x\n"               // 9: invalid UTF-8
                            "港町=ミナトチョウ\n"            // 10
                            "港町=ミナトマチ\n"              // 11: later wins
                            "last=ok";                       // 12: no line end
    const ReadingsReadResult r = parseReadingOverrides(file);
    EXPECT_TRUE(r.fileError.isEmpty());
    // An assertion rather than an expectation, because the loop and the checks below index all
    // four entries.
    ASSERT_EQ(r.lineErrors.size(), 4u);
    const int lines[] = {5, 6, 7, 9};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(r.lineErrors[k].line, lines[k]);
    EXPECT_TRUE(r.lineErrors[0].reason.contains(u'='));
    EXPECT_TRUE(r.lineErrors[3].reason.contains(QStringLiteral("UTF-8")));
    // Five lines are valid (4, 8, 10, 11 and 12), but 11 replaces the reading from 10, which
    // leaves four words.
    EXPECT_EQ(r.overrides.size(), 4);
    EXPECT_EQ(r.overrides.apply(u8("北山台 式 港町 last")), u8("キタヤマダイ a=b ミナトマチ ok"));
}

TEST(ReadingOverridesMessage, NamesTheFileAndEachLineUpToTheLimit)
{
    ReadingsReadResult r;
    EXPECT_TRUE(describeReadingProblems(QStringLiteral("/a/readings.txt"), r).isEmpty());
    for (int line = 1; line <= 12; ++line)
        r.lineErrors.push_back({line * 2, u8("「=」がありません")});
    const QString m = describeReadingProblems(QStringLiteral("/a/readings.txt"), r, 10);
    EXPECT_TRUE(m.contains(QStringLiteral("/a/readings.txt")));
    EXPECT_TRUE(m.contains(u8("2 行目：「=」がありません")));
    EXPECT_TRUE(m.contains(u8("20 行目")));
    EXPECT_FALSE(m.contains(u8("22 行目")));
    EXPECT_TRUE(m.contains(u8("ほか 2 行")));
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder of its
// own, deleted afterwards.
class ReadingsFileTest : public ::testing::Test {
  protected:
    QString path(const char* name = "readings.txt") const
    {
        return QDir(dir.path()).filePath(QString::fromLatin1(name));
    }
    void write(const QByteArray& bytes, const char* name = "readings.txt")
    {
        QFile f(path(name));
        // Truncation keeps the tail of a longer earlier file from surviving a rewrite. A failed
        // assertion here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(ReadingsFileTest, AMissingFileIsNoOverridesAndNoProblem)
{
    const ReadingsReadResult r = readReadingOverrides(path());
    EXPECT_TRUE(r.missing);
    EXPECT_FALSE(r.hasProblems());
    EXPECT_TRUE(r.overrides.empty());
}

TEST_F(ReadingsFileTest, AFileOverTheLimitIsNotRead)
{
    // The whole file is one long comment line, so nothing but its size could cause an error.
    write(QByteArray(kMaxReadingsFileBytes, '#'));
    EXPECT_TRUE(readReadingOverrides(path()).fileError.isEmpty()) << "exactly at the limit is read";
    // Four bytes over the limit. The valid entry at the front shows that an oversized file is
    // rejected whole, not read up to the limit.
    write(QByteArray("a=b\n") + QByteArray(kMaxReadingsFileBytes, '#'));
    const ReadingsReadResult r = readReadingOverrides(path());
    EXPECT_FALSE(r.fileError.isEmpty());
    EXPECT_TRUE(r.overrides.empty());
    EXPECT_TRUE(describeReadingProblems(path(), r).contains(r.fileError));
}

TEST_F(ReadingsFileTest, IsReadAgainOnlyWhenItChanged)
{
    // The second line has no equals sign, so it is reported while the entry before it still takes
    // effect.
    write("a=b\nbad!\n", "Readings.TXT");
    ReadingsFile file;
    EXPECT_FALSE(file.refreshIfChanged()) << "no folder yet";
    // Setting the folder already reads the file: the override works before any refresh, and the
    // refresh that follows finds nothing new.
    file.setFolder(dir.path());
    EXPECT_EQ(file.overrides().apply(QStringLiteral("a")), QStringLiteral("b"))
        << "found without regard to case";
    EXPECT_FALSE(file.refreshIfChanged());

    // Same size, later time stamp.
    write("a=c\nbad\n", "Readings.TXT");
    {
        // The time is set five seconds ahead because two quick writes could otherwise carry the
        // same stamp. ReadWrite opens the file without emptying it.
        QFile f(path("Readings.TXT"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(file.refreshIfChanged());
    EXPECT_EQ(file.overrides().apply(QStringLiteral("a")), QStringLiteral("c"));
    // One error, not two: each read replaces the previous result instead of adding to it.
    EXPECT_EQ(file.lastRead().lineErrors.size(), 1u);
    EXPECT_FALSE(file.refreshIfChanged());

    // Removal counts as a change too, and it drops the old overrides instead of keeping the last
    // good ones.
    ASSERT_TRUE(QFile::remove(path("Readings.TXT")));
    EXPECT_TRUE(file.refreshIfChanged());
    EXPECT_TRUE(file.overrides().empty());
    EXPECT_FALSE(file.lastRead().hasProblems());
}

TEST(SynthesiserTrace, PronunciationByAccentPhrase)
{
    // The analysis part of a real trace of "次は、北山口です。", cut short.
    const QByteArray trace =
        "[Text analysis result]\n"
        "次,名詞,一般,*,*,*,*,次,ツギ,ツギ,2/2,C3,-1\n"
        "は,助詞,係助詞,*,*,*,*,は,ハ,ワ,0/1,名詞%F1/動詞%F2@0/形容詞%F2@0,1\n"
        "、,記号,読点,*,*,*,*,、,、,、,0/0,*,0\n"
        "北山,名詞,固有名詞,人名,姓,*,*,北山,キタヤマ,キ’タヤマ,0/4,C1,0\n"
        "口,名詞,一般,*,*,*,*,口,クチ,ク’チ,3/2,C3,0\n"
        "です,助動詞,*,*,*,特殊・デス,基本形,です,デス,デス’,1/2,名詞%F2@1/動詞%F1/形容詞%F2@0,1\n"
        "。,記号,句点,*,*,*,*,。,、,、,0/0,*,0\n"
        "\n"
        "[Output label]\n"
        "0 2150000 xx^xx-sil+ts=u/A:xx+xx+xx\n";
    // The text comes from the tenth field, the pronunciation, not the ninth, the reading: は gives
    // ワ, not ハ. The ’ marks are dropped. A last field of 1 joins a word to the one before, as with
    // ワ and デス; 0 starts a new phrase, hence the space before クチ. No space is put around
    // punctuation, and 。 stays 。 although its pronunciation field holds 、.
    EXPECT_EQ(OpenJTalkEngine::pronunciationFromTrace(trace), u8("ツギワ、キタヤマ クチデス。"));
    EXPECT_TRUE(OpenJTalkEngine::pronunciationFromTrace("Error: no text\n").isEmpty());
    // The heading is there, but a line with too few fields adds nothing, so the result is empty
    // just as it is without the heading.
    EXPECT_TRUE(OpenJTalkEngine::pronunciationFromTrace("[Text analysis result]\nshort,line\n").isEmpty());
}

} // namespace
