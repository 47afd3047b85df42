/*
 * Pins the conversion between QString and CP932 bytes in both directions, and the string functions
 * that measure and cut by those bytes rather than by characters.
 */
#include "reslib/ByteString.h"
#include "reslib/Cp932.h"

#include <gtest/gtest.h>

using namespace velodna;

TEST(Cp932, RoundTripsJapaneseAndTheWaveDash)
{
    EXPECT_EQ(toCp932(QStringLiteral("運賃")).size(), 4);
    // Microsoft's table pairs the bytes 81 60 with U+FF5E, where other Shift_JIS tables give
    // U+301C, so both directions are pinned.
    EXPECT_EQ(toCp932(QString(QChar(0xFF5E))), QByteArray("\x81\x60"));
    EXPECT_EQ(fromCp932(QByteArray("\x81\x60")), QString(QChar(0xFF5E)));
    const QString mixed = QStringLiteral("ｱｲｳ 駅前① 髙");
    EXPECT_EQ(fromCp932(toCp932(mixed)), mixed);
}

TEST(Cp932, UnencodableBecomesFullWidthQuestionMark)
{
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \x48 escape.
    EXPECT_EQ(toCp932(QStringLiteral("a😀b")), QByteArray("a\x81\x48" "b"));
    EXPECT_FALSE(canEncodeCp932(QStringLiteral("😀")));
    EXPECT_TRUE(canEncodeCp932(QStringLiteral("系統選別中")));
}

TEST(Cp932, StrictDecodeRefusesBrokenBytes)
{
    EXPECT_FALSE(fromCp932Strict(QByteArray("\x82")).has_value());
    EXPECT_EQ(fromCp932Strict(QByteArray("\x89\x5E")).value_or(QString()), QStringLiteral("運"));
}

TEST(ByteString, LenAndMidCountBytes)
{
    EXPECT_EQ(LenB_ASCII(QStringLiteral("運賃")), 4);
    EXPECT_EQ(LenB_ASCII(QStringLiteral("ab運")), 4);
    EXPECT_EQ(LenB_ASCII(QString()), 0);
    // start counts bytes from 1: in 運賃表示 bytes 1-2 are 運 and 3-4 are 賃, so start 3 with count 2
    // gives 賃.
    struct Case {
        const char* text;
        int start, count;
        QString expected;
    } cases[] = {
        {"運賃表示", 3, 2, QStringLiteral("賃")},
        {"運賃", 5, 2, QString()},
        {"運賃", 0, 2, QString()},
        {"ab", 2, 2, QStringLiteral("b")},
        {"a運", 2, 1, QString(QChar(0xFFFD))}, // a cut lead byte
        {"a運", 3, 2, QStringLiteral("^")},    // the trail byte 0x5E alone is ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidB_ASCII(QString::fromUtf8(c.text), c.start, c.count), c.expected)
            << c.text << " " << c.start << "," << c.count;
}
