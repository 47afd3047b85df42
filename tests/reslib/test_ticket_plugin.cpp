/*
 * Checks the parser of the plug-in text format, the file reader and the listing of a plug-in's
 * information record. Most inputs grow from kMinimal, a valid text of five lines, by replacing a
 * piece or appending lines, so the expected error line can be counted from it. Parser and file
 * reader return the same variant, and the tests take the alternative they expect with get_if
 * before using it. The demo plug-ins are compared through plgInfoFields, which gives the same
 * record type that plgInfoLines turns into display lines.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "reslib/TicketPlugin.h"

using namespace velodna;

namespace {

// The smallest valid plug-in: the four information lines and no layout.
const QByteArray kMinimal = "VELODNA-4SP 1\n"
                            "size 220 93\n"
                            "prints date=1 time=0 route=1 stop=1 barcode=0\n"
                            "barcodes count=0 highest-route=0 method=1 stops=0-0\n"
                            "companies switch=0\n";

QByteArray withLine(const QByteArray& line)
{
    return kMinimal + line + "\n";
}

QByteArray repeated(const QByteArray& line, int times)
{
    QByteArray out = kMinimal;
    for (int k = 0; k < times; ++k)
        out += line + "\n";
    return out;
}

// Unlike repeated, this adds neither kMinimal nor newlines. A caller that wants whole lines must
// end the piece with a newline itself, as the barcode limit case does.
QByteArray times(const QByteArray& piece, int n)
{
    return piece.repeated(n);
}

// kMinimal with barcode printing on.
QByteArray withBarcodes(const QByteArray& lines)
{
    return QByteArray(kMinimal).replace("barcode=0", "barcode=1") + lines;
}

// One input and its expected outcome. A line of 0 means an error of the whole text, such as a
// missing information line, which has no line to point at. An empty field means that the error
// names none. name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
struct ReadCase {
    const char* name;
    QByteArray text;
    int line; // -1: the file is accepted
    const char* field;
};

// googletest prints a parameter through this operator, so a failing case shows its name instead of
// a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const ReadCase& c)
{
    return os << c.name;
}

const ReadCase kReadCases[] = {
    {"minimal", kMinimal, -1, ""},
    {"bom_and_crlf", "\xEF\xBB\xBF" + QByteArray(kMinimal).replace("\n", "\r\n"), -1, ""},
    {"comments_and_blank_lines", withLine("\n# a comment\n   \n"), -1, ""},
    {"every_element_kind", withLine("text 0 0 10 10 \"{stop}\" bold size=9\nline 0 0 5 5\nframe 0 0 5 5\n"),
     -1, ""},
    {"empty_file", "", 0, ""},
    {"only_a_bom", "\xEF\xBB\xBF", 0, ""},
    {"binary_nul", QByteArray(kMinimal).replace("size 220", QByteArray("size\0 220", 9)), 2, ""},
    {"invalid_utf8", withLine("remark \"\xff\xfe\""), 6, ""},
    {"lone_carriage_return", QByteArray(kMinimal).replace("93\n", "93\r"), 2, ""},
    {"not_a_plugin", "hello\n", 1, ""},
    {"other_version", QByteArray(kMinimal).replace("4SP 1", "4SP 2"), 1, "version"},
    {"missing_information_line", QByteArray(kMinimal).replace("companies switch=0\n", ""), 0, "companies"},
    {"missing_attribute", QByteArray(kMinimal).replace(" barcode=0", ""), 3, "barcode"},
    {"information_line_twice", withLine("size 100 50"), 6, "size"},
    {"negative_preview", QByteArray(kMinimal).replace("size 220", "size -220"), 2, "size"},
    {"huge_preview", QByteArray(kMinimal).replace("size 220 93", "size 220 100000"), 2, "size"},
    {"zero_preview", QByteArray(kMinimal).replace("size 220", "size 0"), 2, "size"},
    {"trailing_junk_in_number", QByteArray(kMinimal).replace("size 220", "size 220px"), 2, "size"},
    {"plus_sign_in_number", QByteArray(kMinimal).replace("size 220", "size +220"), 2, "size"},
    {"size_missing_value", QByteArray(kMinimal).replace("size 220 93", "size 220"), 2, "size"},
    {"flag_out_of_range", QByteArray(kMinimal).replace("date=1", "date=2"), 3, "date"},
    {"stop_range_reversed", QByteArray(kMinimal).replace("stops=0-0", "stops=9-3"), 4, "stops"},
    {"stop_range_no_dash", QByteArray(kMinimal).replace("stops=0-0", "stops=9"), 4, "stops"},
    {"unknown_keyword", withLine("stamp 1 2"), 6, "stamp"},
    {"unknown_attribute", withLine("text 0 0 10 10 \"a\" italic=1"), 6, "italic"},
    {"attribute_twice", withLine("line 0 0 1 1 width=1 width=2"), 6, "width"},
    {"bad_paper_colour", withLine("paper #12345"), 6, "paper"},
    {"bad_element_colour", withLine("frame 0 0 5 5 colour=#GG0000"), 6, "colour"},
    {"unterminated_quote", withLine("text 0 0 10 10 \"abc"), 6, "text"},
    {"unknown_escape", withLine("remark \"a\\qb\""), 6, "remark"},
    {"quote_inside_word", withLine("text 0 0 10 10 ab\"c\""), 6, "text"},
    {"text_after_quote", withLine("remark \"a\"b"), 6, "remark"},
    {"unquoted_template", withLine("text 0 0 10 10 abc"), 6, "text"},
    {"unknown_placeholder", withLine("text 0 0 10 10 \"{stopp}\""), 6, "text"},
    {"bad_align", withLine("text 0 0 10 10 \"a\" align=middle"), 6, "align"},
    {"coordinate_out_of_range", withLine("line -5000 0 1 1"), 6, "line"},
    {"box_of_no_width", withLine("frame 0 0 0 5"), 6, "frame"},
    {"barcode_without_barcode_printing", withLine("barcode 0 0 100 20"), 6, "barcode"},
    {"switching_without_companies", QByteArray(kMinimal).replace("switch=0", "switch=1"), 5, "switch"},
    {"too_many_elements", repeated("line 0 0 1 1", kTicketPluginMaxElements + 1),
     6 + kTicketPluginMaxElements, "line"},
    {"too_many_companies", repeated("company \"a\"", kTicketPluginMaxCompanies + 1),
     6 + kTicketPluginMaxCompanies, "company"},
    {"hundred_thousand_elements", repeated("line 0 0 1 1", 100000), 0, ""},
    // What one ticket draws is bounded, so that drawing it stays quick.
    {"font_at_the_largest_size", withLine("text 0 0 10 10 \"a\" size=64"), -1, ""},
    {"font_above_the_cached_glyph_size", withLine("text 0 0 10 10 \"a\" size=65"), 6, "size"},
    {"most_text_elements", repeated("text 0 0 10 10 \"a\"", kTicketPluginMaxTextElements), -1, ""},
    {"too_many_text_elements", repeated("text 0 0 10 10 \"a\"", kTicketPluginMaxTextElements + 1),
     6 + kTicketPluginMaxTextElements, "text"},
    {"too_many_barcode_elements",
     withBarcodes(times("barcode 0 0 100 20\n", kTicketPluginMaxBarcodeElements + 1)),
     6 + kTicketPluginMaxBarcodeElements, "barcode"},
    {"company_name_at_the_limit", withLine("company \"" + times("a", 64) + "\""), -1, ""},
    {"company_name_too_long", withLine("company \"" + times("あ", 65) + "\""), 6, "company"},
    // {stop} counts as 64 characters: three and 8 more make 200.
    {"text_at_the_limit_when_filled_in", withLine("text 0 0 9 9 \"" + times("{stop}", 3) + "12345678\""), -1,
     ""},
    {"text_too_long_when_filled_in", withLine("text 0 0 9 9 \"" + times("{stop}", 3) + "123456789\""), 6,
     "text"},
    {"date_time_and_numbers_count_their_widths",
     withLine("text 0 0 9 9 \"" + times("{date}{time}{route}{ticket}{row}", 2) + times("x", 26) + "\""), -1,
     ""},
    {"date_time_and_numbers_one_too_many",
     withLine("text 0 0 9 9 \"" + times("{date}{time}{route}{ticket}{row}", 2) + times("x", 27) + "\""), 6,
     "text"},
    // {company} counts as the longest name, even one given after the text.
    {"company_placeholder_counts_the_longest_name",
     withLine("text 0 0 9 9 \"{company}{company}{company}{company}\"\ncompany \"" + times("a", 50) +
              "\"\ncompany \"" + times("b", 51) + "\""),
     6, "text"},
    {"texts_together_at_the_limit", repeated("text 0 0 9 9 \"" + times("{stop}", 3) + "12345678\"", 10), -1,
     ""},
    {"texts_together_too_long",
     repeated("text 0 0 9 9 \"" + times("{stop}", 3) + "12345678\"", 10) + "text 0 0 9 9 \"x\"\n", 16,
     "text"},
};

class TicketPluginReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TicketPluginReadTable, AcceptsOrNamesTheLineAndField)
{
    const ReadCase& c = GetParam();
    const velodna::TicketPluginRead r = parseTicketPlugin(c.text);
    if (c.line < 0) {
        const auto* e = std::get_if<TicketPluginError>(&r);
        // The streamed message dereferences e, which is null when the case passes. That works
        // because googletest evaluates the message only after a failure, and then e is set.
        ASSERT_EQ(e, nullptr) << e->line << ": " << e->field.toStdString() << ": "
                              << e->message.toStdString();
        return;
    }
    const auto* e = std::get_if<TicketPluginError>(&r);
    // This has to be an ASSERT: it leaves the test on null, before the checks below dereference e.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->line, c.line) << e->message.toStdString();
    EXPECT_EQ(e->field, QString::fromUtf8(c.field)) << e->message.toStdString();
    EXPECT_FALSE(e->message.isEmpty());
}

// The row's name is used as the test name, so a single case can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, TicketPluginReadTable, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TicketPluginReader, ReadsTheValuesOfEveryLine)
{
    const QByteArray text =
        QByteArray(kMinimal).replace("switch=0", "switch=1").replace("barcode=0", "barcode=1") +
        "paper #FFEE00\n"
        "remark \"first \\\"quoted\\\"\"\n"
        "remark \"a\\\\b\\nc\"\n"
        "company \"北交通\"\n"
        "text -3 4 100 20 \"整理券 {ticket}\" font=\"No Such Family\" size=30 bold "
        "align=right colour=#102030\n"
        "line 10 20 5 2 width=3\n"
        "frame 1 2 3 4\n"
        "barcode 5 6 70 8 direction=1\n";
    const velodna::TicketPluginRead r = parseTicketPlugin(text);
    const auto* p = std::get_if<TicketPlugin>(&r);
    // std::get would throw on a successful read, but it stands in the failure message and so runs
    // only when p is null.
    ASSERT_NE(p, nullptr) << std::get<TicketPluginError>(r).message.toStdString();
    EXPECT_EQ(p->paper, QColor(0xFF, 0xEE, 0x00));
    // Remark lines are joined by a newline. The other newline comes from the \n escape inside the
    // second remark, whose doubled backslash gives a single one.
    EXPECT_EQ(p->remarks, "first \"quoted\"\na\\b\nc");
    EXPECT_EQ(p->companies, QStringList{"北交通"});
    ASSERT_EQ(p->elements.size(), 4u);

    // Starts from a default element and sets what the line gives, then compares the whole. Two
    // values are not in the line itself: the fallback families after the named one, and the
    // vertical centring added to align=right.
    TicketElement text1;
    text1.kind = TicketElementKind::Text;
    text1.sourceLine = 10;
    text1.rect = QRect(-3, 4, 100, 20);
    text1.text = "整理券 {ticket}";
    text1.fontFamilies = QStringList{"No Such Family", "IPAGothic", "sans-serif"};
    text1.fontPixelSize = 30;
    text1.bold = true;
    text1.align = Qt::AlignRight | Qt::AlignVCenter;
    text1.colour = QColor(0x10, 0x20, 0x30);
    EXPECT_EQ(p->elements[0], text1);

    // This line runs up and to the left, from (10, 20) to (5, 2). Its rect keeps the two points in
    // drawing order and is not normalised, so its width is 5 - 10 + 1 = -4. Code that needs a
    // proper box must normalise it first.
    const TicketElement& line = p->elements[1];
    EXPECT_EQ(line.kind, TicketElementKind::Line);
    EXPECT_EQ(line.rect.topLeft(), QPoint(10, 20));
    EXPECT_EQ(line.lineEnd, QPoint(5, 2));
    EXPECT_EQ(line.rect.bottomRight(), QPoint(5, 2));
    EXPECT_EQ(line.penWidth, 3);

    EXPECT_EQ(p->elements[2].kind, TicketElementKind::Frame);
    EXPECT_EQ(p->elements[2].rect, QRect(1, 2, 3, 4));
    // The frame line gives no width, so this is the default pen.
    EXPECT_EQ(p->elements[2].penWidth, 1);
    EXPECT_EQ(p->elements[3].kind, TicketElementKind::Barcode);
    EXPECT_EQ(p->elements[3].rect, QRect(5, 6, 70, 8));
    EXPECT_EQ(p->elements[3].direction, 1);
}

TEST(TicketPluginReader, TextWithoutAFontFallsBackAndKeepsDefaults)
{
    // The second text names a family that is already a fallback. The expected list is the same for
    // both, so the name must not appear twice.
    const velodna::TicketPluginRead r =
        parseTicketPlugin(withLine("text 0 0 10 10 \"a\"\ntext 0 0 10 10 \"b\" font=\"IPAGothic\""));
    const auto* p = std::get_if<TicketPlugin>(&r);
    ASSERT_NE(p, nullptr);
    for (const TicketElement& e : p->elements) {
        EXPECT_EQ(e.fontFamilies, (QStringList{"IPAGothic", "sans-serif"}));
        EXPECT_EQ(e.fontPixelSize, 12);
        EXPECT_FALSE(e.bold);
        EXPECT_EQ(e.align, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

TEST(TicketPluginReader, FileErrorsAreOfTheWholeFile)
{
    QTemporaryDir dir;
    const QString big = dir.filePath("big.4SP");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kMinimal);
    // The filler alone is as long as the limit, so with kMinimal before it the file is over. It
    // forms one comment line, which leaves the size as the point of this case.
    f.write(QByteArray(kTicketPluginMaxBytes, '#'));
    // Closing flushes the buffered bytes, so the reader meets the file at its full size.
    f.close();
    // A device that never ends is not a file and is not read.
    for (const QString& path :
         {dir.path(), dir.filePath("missing.4SP"), big, QStringLiteral("/dev/zero"), QString()}) {
        const velodna::TicketPluginRead r = readTicketPluginFile(path);
        const auto* e = std::get_if<TicketPluginError>(&r);
        ASSERT_NE(e, nullptr) << path.toStdString();
        EXPECT_EQ(e->line, 0);
        EXPECT_FALSE(e->message.isEmpty());
    }
}

TEST(TicketPluginReader, DemoPluginsGiveTheirRecords)
{
    struct Demo {
        const char* file;
        PlgInfoFields record;
        qsizetype companies;
    };
    // After the first value a record holds width, height, the date, time, route, stop and barcode
    // flags, the barcode count, highest route, route method, first and last stop, and company
    // switching. nw7.4SP thus reads as 232 by 114, one barcode, routes up to 999, method 2 and
    // stops 1 to 70.
    const Demo demos[] = {
        {"basic.4SP", {0, 220, 93, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0}, 0},
        {"nw7.4SP", {0, 232, 114, 1, 1, 1, 1, 1, 1, 999, 2, 1, 70, 1}, 3},
    };
    for (const Demo& d : demos) {
        const velodna::TicketPluginRead r =
            readTicketPluginFile(QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/plugins/") + d.file);
        const auto* p = std::get_if<TicketPlugin>(&r);
        ASSERT_NE(p, nullptr) << d.file << ": " << std::get<TicketPluginError>(r).message.toStdString();
        EXPECT_EQ(plgInfoFields(p->info), d.record) << d.file;
        EXPECT_EQ(p->companies.size(), d.companies) << d.file;
        EXPECT_FALSE(p->remarks.isEmpty()) << d.file;
    }
}

// A barcode flag of exactly 1 adds four lines: count, route method, route range and stop range.
// Without it those values are left out even when set, as the count of 4 in the first case shows.
// Company switching is read differently from the printing flags: 3 still counts as possible there,
// while a 2 in a printing flag does not.
TEST(PlgInfoLines, ListsSixOrTenLines)
{
    struct LinesCase {
        PlgInfoFields record;
        QStringList lines;
    };
    const LinesCase cases[] = {
        // No barcodes, no company switching; a flag of 2 is not "1".
        {{0, 220, 93, 1, 0, 2, 1, 0, 4, 50, 1, 1, 9, 0},
         {"日付の印字 ---> 可能", "時刻の印字 ---> 不可", "系統番号の印字 ---> 不可", "停名の印字 ---> 可能",
          "バーコード印字 ---> 不可", "社名切り替え:---> 不可"}},
        // Barcodes with sequential numbering, three companies.
        {{0, 260, 140, 1, 1, 1, 1, 1, 2, 999, 1, 1, 70, 3},
         {"日付の印字 ---> 可能", "時刻の印字 ---> 可能", "系統番号の印字 ---> 可能", "停名の印字 ---> 可能",
          "バーコード印字 ---> 可能", "バーコード本数 ---> 2", "バーコード系統方式 ---> 連番式",
          "設定可能な系統範囲 ---> 1 ～ 999", "停留所認識範囲 ---> 1 ～ 70", "社名切り替え:---> 可能"}},
        // Route plus direction flag for any method other than 1.
        {{0, 260, 140, 0, 0, 0, 0, 1, 1, 12, 0, 5, 40, 0},
         {"日付の印字 ---> 不可", "時刻の印字 ---> 不可", "系統番号の印字 ---> 不可", "停名の印字 ---> 不可",
          "バーコード印字 ---> 可能", "バーコード本数 ---> 1", "バーコード系統方式 ---> 系統番号＋往復フラグ",
          "設定可能な系統範囲 ---> 1 ～ 12", "停留所認識範囲 ---> 5 ～ 40", "社名切り替え:---> 不可"}},
        // Barcode printing 2 is not 1: no barcode lines.
        {{0, 1, 1, 0, 0, 0, 0, 2, 1, 12, 2, 5, 40, 3},
         {"日付の印字 ---> 不可", "時刻の印字 ---> 不可", "系統番号の印字 ---> 不可", "停名の印字 ---> 不可",
          "バーコード印字 ---> 不可", "社名切り替え:---> 可能"}},
    };
    // The check after this loop picks the second case and its line at index 7, the route range.
    // Reordering the cases or the lines means changing those indexes too.
    for (const LinesCase& c : cases)
        EXPECT_EQ(plgInfoLines(c.record), c.lines);
    // The tilde is the full-width one.
    EXPECT_TRUE(plgInfoLines(cases[1].record)[7].contains(QChar(0xFF5E)));
}

} // namespace
