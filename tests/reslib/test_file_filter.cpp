/*
 * Checks how a list of NUL-separated description and pattern parts becomes Qt name filters. nul
 * builds the list from a readable literal, and the table test passes it to Qv3NameFilters once as
 * a QString and once as CP932 bytes, expecting the same result. Each pattern comes out in its
 * given case followed by the other case, which lets both spellings match where file names are
 * case-sensitive.
 */
#include <gtest/gtest.h>

#include "reslib/Cp932.h"
#include "reslib/FileFilter.h"

using namespace velodna;

namespace {

QString nul(const char* utf8WithBars)
{
    // '|' stands for NUL so the cases stay readable.
    QString s = QString::fromUtf8(utf8WithBars);
    s.replace(QLatin1Char('|'), QChar(0));
    return s;
}

struct FilterCase {
    const char* name;
    const char* filter;
    QStringList expected;
};

class FileFilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileFilterTable, ConvertsToNameFilters)
{
    const FilterCase& c = GetParam();
    const QString filter = nul(c.filter);
    EXPECT_EQ(Qv3NameFilters(filter), c.expected) << c.name;
    // The CP932 form reads the same.
    EXPECT_EQ(Qv3NameFilters(toCp932(filter)), c.expected) << c.name;
}

// Cases are numbered rather than named because googletest accepts only letters, digits and
// underscores in a parameter name, and these names hold spaces and commas. The name still shows in
// failure messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileFilterTable,
    ::testing::Values(
        FilterCase{"pictures, closed",
                   "ビットマップ(*.bmp)|*.bmp|GIF画像(*.gif)|*.gif|JPEG画像(*.jpg)|*.jpg||",
                   {QStringLiteral("ビットマップ(*.bmp) (*.bmp *.BMP)"),
                    QStringLiteral("GIF画像(*.gif) (*.gif *.GIF)"),
                    QStringLiteral("JPEG画像(*.jpg) (*.jpg *.JPG)")}},
        FilterCase{"plug-in, upper-case pattern",
                   "整理券プラグイン(*.4SP)|*.4SP||",
                   {QStringLiteral("整理券プラグイン(*.4SP) (*.4SP *.4sp)")}},
        FilterCase{"closing NUL missing",
                   "Waveサウンド(*.wav)|*.wav|MP3サウンド(*.mp3)|*.mp3",
                   {QStringLiteral("Waveサウンド(*.wav) (*.wav *.WAV)"),
                    QStringLiteral("MP3サウンド(*.mp3) (*.mp3 *.MP3)")}},
        FilterCase{
            "odd part count drops the trailing description", "A|*.a|B||", {QStringLiteral("A (*.a *.A)")}},
        FilterCase{"odd part count without any NUL at the end", "A|*.a|B", {QStringLiteral("A (*.a *.A)")}},
        FilterCase{
            "semicolon list", "画像|*.jpg;*.jpeg||", {QStringLiteral("画像 (*.jpg *.JPG *.jpeg *.JPEG)")}},
        FilterCase{
            "parts after the closing NUL are ignored", "A|*.a||B|*.b||", {QStringLiteral("A (*.a *.A)")}},
        FilterCase{"empty first part ends the list", "|*.a||", {}}, FilterCase{"empty", "", {}},
        FilterCase{"description only", "A", {}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::to_string(info.index); });

TEST(FileFilter, CutDoubleByteCharacterAtTheEndDoesNotBreakTheList)
{
    // 0x89 is a CP932 lead byte with no trail byte after it. It makes a third part that has no
    // pattern, so only the first pair comes out.
    QByteArray bytes = toCp932(QStringLiteral("画像")) + '\0' + "*.bmp" + '\0' + '\x89';
    EXPECT_EQ(Qv3NameFilters(bytes), QStringList{QStringLiteral("画像 (*.bmp *.BMP)")});
}

} // namespace
