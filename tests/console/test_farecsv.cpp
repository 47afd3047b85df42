/*
 * Checks the conversion between fare CSV text, fare records and fare file bytes in both
 * directions. Valid data must survive the whole circle unchanged, while bad CSV is reported as
 * issues with a severity and a line, and records the binary format cannot hold make the encoder
 * return an error text. The last tests cover the warnings for routes too short to load and compare
 * the demo files with their CSV sources.
 */
#include "console/FareCsv.h"

#include "test_fare_fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

const QByteArray kHeader = QStringLiteral("停留所名,整理券番号,運賃1,運賃2\n").toUtf8();

// Appends the bytes as they are, which lets a case pass in text that is not valid UTF-8.
QByteArray csv(const char* rows)
{
    return kHeader + QByteArray(rows);
}

bool sameRecords(const std::vector<FareRecord>& a, const std::vector<FareRecord>& b)
{
    // The four-iterator form of std::equal also returns false when the lengths differ, so a lost
    // or extra record is caught without a separate size check.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FareRecord& x, const FareRecord& y) {
        return x.name == y.name && x.ticketNo == y.ticketNo && x.fares == y.fares;
    });
}

} // namespace

TEST(FareCsv, RoundTripThroughTheFareFile)
{
    std::vector<FareRecord> recs(3);
    recs[0].name = QStringLiteral("県立総合医療センター前");
    recs[0].ticketNo = 1;
    recs[0].fares[0] = 180;
    recs[0].fares[1] = -1;
    recs[1].name = QStringLiteral("\"港\",南 ～ターミナル"); // quotes, comma, CP932 0x8160
    recs[1].ticketNo = 2;
    recs[1].fares[149] = -32768; // far column: the CSV must widen to keep it
    // An empty name next to the largest ticket number: both ends must survive the CSV, where the
    // name becomes an empty field.
    recs[2].name = QString();
    recs[2].ticketNo = 32767;

    const FareFileEncode enc = encodeFareFile(recs);
    ASSERT_TRUE(enc.error.isEmpty());
    const DecodedFareFile dec = decodeFareFile(enc.bytes);
    ASSERT_FALSE(dec.hasErrors());
    EXPECT_TRUE(dec.issues.empty());
    ASSERT_TRUE(sameRecords(dec.records, recs));

    const QByteArray text = writeFareCsv(dec.records);
    const FareCsvParse back = parseFareCsv(text);
    ASSERT_FALSE(back.hasErrors());
    EXPECT_TRUE(sameRecords(back.records, recs));
    // Equal records are not enough: the bytes and the CSV text must also come out identical on the
    // second pass, so neither writer may depend on how the input was first written.
    EXPECT_EQ(encodeFareFile(back.records).bytes, enc.bytes);
    EXPECT_EQ(writeFareCsv(back.records), text);
}

TEST(FareCsv, EncodesTheExactBytes)
{
    std::vector<FareRecord> recs(1);
    recs[0].name = QStringLiteral("駅");
    recs[0].ticketNo = 7;
    recs[0].fares[0] = 180;
    recs[0].fares[149] = -1;
    // Each number is 16 bits with the low byte first: count 1, name length 2 (in bytes, not
    // characters), the CP932 name, ticket 7, then 180 = 0xB4 as b400.
    QByteArray expected = QByteArray::fromHex("0100"
                                              "0200"
                                              "8977"
                                              "0700"
                                              "b400");
    // Fares 2 to 149 are 148 zeros of two bytes each; with the first and the last fare that makes
    // the fixed 150.
    expected += QByteArray(2 * 148, '\0');
    expected += QByteArray::fromHex("ffff");
    EXPECT_EQ(encodeFareFile(recs).bytes, expected);
}

TEST(FareCsv, ReadsTheAcceptedForms)
{
    // BOM, CR LF, blank lines, quoted names with commas, doubled quotes and a
    // line break, empty fields and missing trailing columns as 0, spaces
    // around numbers.
    const QByteArray text = QByteArray("\xEF\xBB\xBF") + kHeader +
                            QStringLiteral("駅前,1,180,-1\r\n"
                                           "\r\n"
                                           "\"市民文化ホール入口, 東\",2, 200 ,\n"
                                           "\"\"\"二行\"\"\n目\",3\n")
                                .toUtf8();
    const FareCsvParse p = parseFareCsv(text);
    ASSERT_FALSE(p.hasErrors());
    // The blank line yields no record, and the line break inside quotes does not end one, so these
    // five line ends still give three records.
    ASSERT_EQ(p.records.size(), 3u);
    EXPECT_EQ(p.records[0].name, QStringLiteral("駅前"));
    EXPECT_EQ(p.records[0].fares[1], -1);
    EXPECT_EQ(p.records[1].name, QStringLiteral("市民文化ホール入口, 東"));
    EXPECT_EQ(p.records[1].fares[0], 200);
    EXPECT_EQ(p.records[1].fares[1], 0);
    EXPECT_EQ(p.records[2].name, QStringLiteral("\"二行\"\n目"));
    EXPECT_EQ(p.records[2].ticketNo, 3);
}

TEST(FareCsv, ProblemsCarryTheirLine)
{
    // A name, a ticket and 151 fares: one fare column more than a record has.
    QByteArray tooWide = kHeader + "a,1";
    for (int i = 0; i < 151; ++i)
        tooWide += ",0";
    QByteArray tooMany = kHeader;
    for (int i = 1; i <= 302; ++i)
        tooMany += "s," + QByteArray::number(i) + "\n";

    struct Case {
        const char* name;
        QByteArray text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"ticket not a number", csv("a,1,180\nb,x,180\n"), 3, "not a whole number"},
        {"fare above 16 bits", csv("a,1,40000\n"), 2, "16-bit range"},
        {"fare below 16 bits", csv("a,1,-32769\n"), 2, "16-bit range"},
        {"fraction", csv("a,1,1.5\n"), 2, "not a whole number"},
        {"151 fare columns", tooWide, 2, "at most 150"},
        {"302 stops", tooMany, 303, "at most 301"},
        {"name CP932 cannot hold", csv("\"停😀\",1\n"), 2, "CP932 cannot hold"},
        {"name only", csv("ok,1\nalone\n"), 3, "at least a name"},
        {"quote never closed", csv("a,1\n\"b,2\n"), 3, "never closed"},
        {"text after a closing quote", csv("\"a\"x,1\n"), 2, "after a closing quote"},
        {"quote inside an unquoted field", csv("a\"b,1\n"), 2, "quote inside"},
        {"not UTF-8", csv("\xff\xfe,1\n"), 2, "UTF-8"},
        {"line after a two-line name", csv("\"a\nb\",1\nc,y\n"), 4, "not a whole number"},
        {"header missing", QByteArray("駅前,1,180\n"), 1, "header"},
        {"empty file", QByteArray(), 0, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FareCsvParse p = parseFareCsv(c.text);
        EXPECT_TRUE(p.hasErrors());
        // Looks for a matching error anywhere in the list, so a case still passes if the parser
        // reports further issues for the same text.
        const auto hit = std::find_if(p.issues.begin(), p.issues.end(), [&](const FareCsvIssue& i) {
            return i.severity == FareCsvIssue::Error && i.message.contains(QLatin1String(c.message));
        });
        // Must be an ASSERT, because hit is dereferenced right after it; on failure the first
        // issue is printed to show what was reported instead.
        ASSERT_NE(hit, p.issues.end())
            << (p.issues.empty() ? std::string("no issues") : p.issues.front().message.toStdString());
        EXPECT_EQ(hit->line, c.line);
    }
}

TEST(FareCsv, WarnsAboutRoutesNoSectionCanLoad)
{
    // The lowest section is 1 and it must be below the stop count, so a route with no stop or one
    // stop can never be loaded. It is still valid CSV, hence a warning and no error; two stops are
    // enough to clear it.
    for (const QByteArray& text : {kHeader, csv("a,1\n")}) {
        const FareCsvParse p = parseFareCsv(text);
        EXPECT_FALSE(p.hasErrors());
        ASSERT_EQ(p.issues.size(), 1u);
        EXPECT_EQ(p.issues[0].severity, FareCsvIssue::Warning);
    }
    EXPECT_TRUE(parseFareCsv(csv("a,1\nb,2\n")).issues.empty());
}

TEST(FareCsv, EncoderRefusesWhatTheFileCannotHold)
{
    std::vector<FareRecord> tooMany(302);
    EXPECT_FALSE(encodeFareFile(tooMany).error.isEmpty());
    std::vector<FareRecord> emoji(1);
    emoji[0].name = QStringLiteral("😀");
    EXPECT_FALSE(encodeFareFile(emoji).error.isEmpty());
    std::vector<FareRecord> longName(1);
    // Each of these characters takes two bytes in CP932, and 80000 is more than a 16-bit length
    // field can hold.
    longName[0].name = QString(40000, QChar(u'駅')); // 80000 bytes in CP932
    EXPECT_FALSE(encodeFareFile(longName).error.isEmpty());
}

TEST(FareCsv, CheckAddsTheLoadRules)
{
    // Both files decode without errors; the warning comes from checkFareFile, which applies the
    // same minimum of two stops as the CSV parser.
    for (int count : {0, 1}) {
        const auto issues = checkFareFile(decodeFareFile(fixtures::fareFile(count)));
        ASSERT_EQ(issues.size(), 1u) << count;
        EXPECT_EQ(issues[0].severity, FareFileIssue::Warning);
    }
    EXPECT_TRUE(checkFareFile(decodeFareFile(fixtures::fareFile(2))).empty());
}

TEST(FareCsv, DemoDataIsWhatItsSourcesSay)
{
    for (const char* route : {"12", "5"}) {
        SCOPED_TRACE(route);
        QFile src(QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/src/%1.csv").arg(route));
        QFile hy3(QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/%1.hy3").arg(route));
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        ASSERT_TRUE(hy3.open(QIODevice::ReadOnly));
        const FareCsvParse p = parseFareCsv(src.readAll());
        ASSERT_FALSE(p.hasErrors());
        // Compares byte for byte, so changing a CSV source without rebuilding its .hy3 file, or
        // the reverse, fails here.
        EXPECT_EQ(encodeFareFile(p.records).bytes, hy3.readAll()) << "run data/demo/build.sh";
    }
}
