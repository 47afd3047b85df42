// The settings file layout, byte by byte, and how the reader treats files
// that do not hold a whole layout.
#include "common/FailureCode.h"
#include "options/SettingsImage.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

// Builds the expected file by hand. Each call appends to b and returns the object, so a chain of
// calls reads in file order. Numbers are written little-endian whatever the host's own byte order.
struct Bytes {
    QByteArray b;
    Bytes& i16(int v)
    {
        char x[2];
        qToLittleEndian<qint16>(static_cast<qint16>(v), x);
        b.append(x, 2);
        return *this;
    }
    // Takes a wide number so that colours and negative positions both fit, then keeps the low 32
    // bits: -150 becomes 0xFFFFFF6A.
    Bytes& i32(qint64 v)
    {
        char x[4];
        qToLittleEndian<quint32>(static_cast<quint32>(v), x);
        b.append(x, 4);
        return *this;
    }
    // A string is a 16-bit count of bytes, not characters, then the bytes without a terminator. An
    // empty one is just two zero bytes.
    Bytes& str(const QByteArray& s) { return i16(static_cast<int>(s.size())).raw(s); }
    Bytes& raw(const QByteArray& s)
    {
        b.append(s);
        return *this;
    }
};

// A small image with a non-default value in every block, and the same image
// written out by hand from the layout tables.
SettingsImage sampleImage()
{
    SettingsImage img;
    OptionFields& o = img.options;
    o.Text2[0] = QStringLiteral("運賃");
    o.Check1 = 0;
    // The first two panel pairs select the member that is not the default, so writing a pair in
    // the wrong order would change the bytes.
    o.Option3[0] = 0;
    o.Option3[1] = -1;
    o.Option3[6] = -1;
    o.Option3[7] = 0;
    o.Command8[2] = 0x00123456;
    o.Check3[3] = 1;
    o.Combo4[4] = 149;
    o.Combo4[3] = 69;
    o.Combo3 = 2;
    o.txtSelectSound[7] = QStringLiteral("step.wav");
    o.Option6 = {-1, 0};
    o.txtSelectSound[6] = QStringLiteral("z");
    o.Label10 = QStringLiteral("2009/03/05");
    img.console = {1, {2000, 3000}, 1, 1, 4500, -150};
    img.panel = {15, 30};
    img.customColors[16] = 0x00ABCDEF;
    // The first and the last cell are set, which pins both ends of the cell block.
    img.cells[0] = {1, 2, 3};
    img.cells[69] = {4, 3, 0};
    return img;
}

QByteArray sampleBytes()
{
    Bytes w;
    w.str("\x89\x5e\x92\xc0").str(""); // block 1: 運賃 is four bytes
    w.i16(0).i32(0xFFFFFF).i32(0xC0FFC0).i32(0x80C0FF).i16(0).i16(0);
    w.i16(0).i16(-1).i16(0).i16(-1).i16(-1).i16(0).i16(-1).i16(0); // 0, 1, 7, 6, 3, 2, 4, 5
    w.str("").str("").str("");
    w.i32(0x808080).i32(0x969696).i32(0x123456);
    // Combo4(4) is stored before Combo4(3), so 149 comes before 69. The 1 ahead of them is
    // Check3(3).
    w.i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(1).i16(149).i16(69);
    w.i32(0x808080).i32(0x00FFFF).i16(2).i16(0);
    // After two empty sound names come Option2(0) and (1), then Option6(0) and (1), then the step
    // sound and Combo1.
    w.str("").str("").i16(-1).i16(0).i16(-1).i16(0).str("step.wav").i16(0).str("").str("").str("");
    w.i16(-1).i16(0).i16(-1).i16(0).str("").str("").str("").str("z");
    w.i16(0).str("").i16(-1).i16(0).i16(0).str("2009/03/05");
    w.i16(1).i32(2000).i32(3000).i16(1).i16(1).i32(4500).i32(-150);
    w.i32(15).i32(30);
    // Sixteen zero colours and then the one at index 16 make seventeen in all.
    for (int i = 0; i < 16; ++i)
        w.i32(0);
    w.i32(0xABCDEF);
    w.i16(70);
    w.i16(1).i16(2).i16(3);
    // Cells 2 to 69, counted from 1, are the 68 untouched ones between the two that are set.
    for (int i = 2; i <= 69; ++i)
        w.i16(0).i16(0).i16(0);
    w.i16(4).i16(3).i16(0);
    return w.b;
}

// Reads a signed number at an offset from the start of the file, so the bytes FF FF give -1.
qint16 at16(const QByteArray& b, int offset)
{
    return qFromLittleEndian<qint16>(b.constData() + offset);
}
qint32 at32(const QByteArray& b, int offset)
{
    return qFromLittleEndian<qint32>(b.constData() + offset);
}

} // namespace

TEST(SettingsImage, EncodesAndDecodesTheHandWrittenLayout)
{
    const QByteArray expected = sampleBytes();
    // The fixed part counts each string as empty. The four texts in the sample add 4, 8, 1 and 10
    // bytes to its 658, which makes 681.
    ASSERT_EQ(expected.size(), kSettingsFixedBytes + 4 + 8 + 1 + 10);
    // Compared as hexadecimal text so that a difference can be read in the failure message.
    EXPECT_EQ(encodeSettings(sampleImage()).toHex().toStdString(), expected.toHex().toStdString());
    auto decoded = decodeSettings(expected);
    ASSERT_TRUE(std::holds_alternative<SettingsImage>(decoded));
    EXPECT_EQ(std::get<SettingsImage>(decoded), sampleImage());
}

TEST(SettingsImage, EmptyStringsGive658BytesAndFieldsSitAtTheirOffsets)
{
    SettingsImage img;
    img.console.Left = 12345;
    img.panel.Top = -30;
    img.cells[69].FillZero = 7;
    QByteArray b = encodeSettings(img);
    ASSERT_EQ(b.size(), 658);
    EXPECT_EQ(at16(b, 4), 1);           // Check1
    EXPECT_EQ(at32(b, 44), 0x00808080); // Command8(0)
    EXPECT_EQ(at16(b, 84), -1);         // Combo3
    EXPECT_EQ(at32(b, 140), 1);         // HScroll1(0)
    EXPECT_EQ(at32(b, 152), 12345);     // console left
    EXPECT_EQ(at32(b, 164), -30);       // panel top
    EXPECT_EQ(at16(b, 236), 70);        // cell count
    // FillZero of the last cell is the last two bytes of the file, hence 658 - 2.
    EXPECT_EQ(at16(b, 656), 7);         // last cell's FillZero

    img.options.Label10 = QStringLiteral("yyyy/mm/dd");
    // Ten characters add ten bytes; the string's count was already part of the 658.
    EXPECT_EQ(encodeSettings(img).size(), 668);
}

TEST(SettingsImage, LongStringsUseTheWholeUnsignedCount)
{
    SettingsImage img;
    // 40000 is above 32767, so it comes back whole only if the count is read as unsigned.
    img.options.txtSelectSound[9] = QString(40000, QLatin1Char('a'));
    auto decoded = decodeSettings(encodeSettings(img));
    ASSERT_TRUE(std::holds_alternative<SettingsImage>(decoded));
    EXPECT_EQ(std::get<SettingsImage>(decoded).options.txtSelectSound[9].size(), 40000);
    EXPECT_TRUE(firstOverlongString(img).isEmpty());

    // 80000 bytes cannot be counted: reported by name, and cut at a whole
    // character when written anyway.
    img.options.txtSelectSound[9] = QString(40000, QChar(0x904B)); // 運
    EXPECT_EQ(firstOverlongString(img), QStringLiteral("txtSelectSound(9)"));
    decoded = decodeSettings(encodeSettings(img));
    ASSERT_TRUE(std::holds_alternative<SettingsImage>(decoded));
    // The largest count is 65535 bytes. At two bytes a character 32767 of them fit, using 65534,
    // and the odd byte is left unused.
    EXPECT_EQ(std::get<SettingsImage>(decoded).options.txtSelectSound[9], QString(32767, QChar(0x904B)));
}

TEST(SettingsImage, AnyFileShorterThanTheLayoutIsRefusedWhole)
{
    const QByteArray whole = sampleBytes();
    // Cuts the sample at each length from 0 to 680, so a cut inside a number, a string or a count
    // is tried too.
    for (int n = 0; n < whole.size(); ++n) {
        auto decoded = decodeSettings(whole.left(n));
        ASSERT_TRUE(std::holds_alternative<SettingsFailure>(decoded)) << n;
        EXPECT_EQ(std::get<SettingsFailure>(decoded).code, kInputPastEndOfFile);
    }
    // Trailing bytes from some other writer are not part of the layout.
    EXPECT_TRUE(std::holds_alternative<SettingsImage>(decodeSettings(whole + QByteArray(5, 'x'))));
}

TEST(SettingsImage, StringCountPastTheEndIsRefusedAndNamed)
{
    Bytes w;
    // A count of -1 reads as 65535, but only 16 bytes follow. Text2(0) is the first field in the
    // file, so it is the one named.
    w.i16(-1).raw("only a few bytes");
    auto decoded = decodeSettings(w.b);
    ASSERT_TRUE(std::holds_alternative<SettingsFailure>(decoded));
    EXPECT_TRUE(std::get<SettingsFailure>(decoded).description.contains(QStringLiteral("Text2(0)")));
}

TEST(SettingsImage, CellCountIsReadButSeventyCellsAlwaysFollow)
{
    for (int count : {0, 3, 71, -1}) {
        QByteArray b = sampleBytes();
        // Counted from the end, because the strings before it vary in length: 70 cells of three
        // 16-bit numbers are 420 bytes, and the count is the 2 before them. In this sample that is
        // 681 - 422 = 259.
        const int countAt = b.size() - 2 - 420;
        qToLittleEndian<qint16>(static_cast<qint16>(count), b.data() + countAt);
        auto decoded = decodeSettings(b);
        ASSERT_TRUE(std::holds_alternative<SettingsImage>(decoded)) << count;
        const SettingsImage& img = std::get<SettingsImage>(decoded);
        // The odd count is kept as it was read, while both end cells are still filled.
        EXPECT_EQ(img.cellCount, count);
        EXPECT_EQ(img.cells[0], (CellSetting{1, 2, 3}));
        EXPECT_EQ(img.cells[69], (CellSetting{4, 3, 0}));
    }
}

TEST(SettingsImage, OptionSetConvertsToStoredOptionValues)
{
    OptionSet o;
    o.Option4 = {false, false, true};
    o.Option3[0] = false;
    o.Option3[1] = true;
    // This entry has no place in the file, so the conversion leaves it empty.
    o.txtSelectSound[2] = QStringLiteral("never stored");
    const OptionFields f = optionFieldsFrom(o);
    EXPECT_EQ(f.Option4, (std::array<qint16, 3>{0, 0, -1}));
    EXPECT_EQ(f.Option3[0], 0);
    EXPECT_EQ(f.Option3[1], -1);
    EXPECT_TRUE(f.txtSelectSound[2].isEmpty());
    // Option6 was not touched: its default, the second button, is stored as 0 and -1.
    EXPECT_EQ(f.Option6, (std::array<qint16, 2>{0, -1}));
}
