// Dot glyphs of the stop-name strip, on the real 16-dot faces.
#include "stopname/DotGlyph.h"
#include "stopname/GlyphSource.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

using namespace velodna;

namespace {

const QRgb kDot = qRgb(0xFF, 0xC0, 0x80);
const QRgb kBack = qRgb(0x40, 0x40, 0x40);

QImage blankStrip(int h = 40)
{
    QImage s(37, h, QImage::Format_RGB32);
    s.fill(kBack);
    return s;
}

// The 16 x 16 dots of the cell whose top-left is (x, y), '#' for a dot.
QStringList dotGrid(const QImage& strip, int x = 0, int y = 0)
{
    QStringList rows;
    for (int j = 0; j < 16; ++j) {
        QString row;
        for (int i = 0; i < 16; ++i)
            row += strip.pixel(x + 2 * i, y + 2 * j) == kDot ? QLatin1Char('#') : QLatin1Char('.');
        rows << row;
    }
    return rows;
}

QStringList drawCell(QString piece, qint16 fontMode = 0, bool bold = false)
{
    QImage strip = blankStrip();
    QImage scratch = makeScratchRaster();
    drawDot16(strip, scratch, 0, 0, piece, DotStyle{fontMode, bold, kDot});
    return dotGrid(strip);
}

// The face's own drawing of a piece, without the vertical-writing rules.
QStringList printed(const QString& piece, GlyphFace face, int dx = 0, int dy = 0, bool bold = false)
{
    QImage scratch = makeScratchRaster();
    GlyphSource::instance().print(scratch, piece, face, bold, dx, dy);
    QStringList rows;
    for (int j = 0; j < 16; ++j) {
        QString row;
        for (int i = 0; i < 16; ++i)
            row += scratch.pixel(i, j) == qRgb(0, 0, 0) ? QLatin1Char('#') : QLatin1Char('.');
        rows << row;
    }
    return rows;
}

int ink(const QStringList& grid)
{
    return static_cast<int>(grid.join(QString()).count(QLatin1Char('#')));
}

QStringList grid(std::initializer_list<const char*> rows)
{
    QStringList out;
    for (const char* r : rows)
        out << QString::fromLatin1(r);
    return out;
}

} // namespace

TEST(GlyphSourceTest, FindsTheBitmapFaces)
{
    // The golden grids below come from these faces; without them the
    // program falls back and says so.
    ASSERT_TRUE(GlyphSource::instance().hasBitmapFaces()) << GlyphSource::instance().warning().toStdString();
    EXPECT_TRUE(glyphSourceWarning().isEmpty());
}

TEST(DotGlyphTest, LongVowelBecomesAVerticalStrokeForTheCaller)
{
    QImage strip = blankStrip();
    QImage scratch = makeScratchRaster();
    QString piece = QStringLiteral(u"ー");
    drawDot16(strip, scratch, 0, 0, piece, DotStyle{0, false, kDot});
    EXPECT_EQ(piece, QStringLiteral(u"丨"));
    EXPECT_EQ(dotGrid(strip),
              grid({"................", ".......#........", ".......#........", ".......#........",
                    ".......#........", ".......#........", ".......#........", ".......#........",
                    ".......#........", ".......#........", ".......#........", ".......#........",
                    ".......#........", ".......#........", ".......#........", "................"}));
}

TEST(DotGlyphTest, GoldenVerticalForms)
{
    struct Case {
        const char16_t* piece;
        QStringList expected;
    };
    const Case cases[] = {
        // The arrow points down.
        {u"→", grid({".......#........", ".......#........", ".......#........", ".......#........",
                     ".......#........", ".......#........", ".......#........", ".......#........",
                     ".......#........", ".......#........", "....#..#..#.....", ".....#.#.#......",
                     "......###.......", "......###.......", ".......#........", ".......#........"})},
        // An arch open downward. This face draws the bracket against the
        // following character, so after mirroring it sits in the lower half.
        {u"（", grid({"................", "................", "................", "................",
                      "................", "................", "................", "................",
                      "......#####.....", "....##.....##...", "...#.........#..", "..#...........#.",
                      ".#.............#", "................", "................", "................"})},
        // Moved to the upper right of the cell.
        {u"。", grid({"................", "............##..", "...........#..#.", "...........#..#.",
                      "............##..", "................", "................", "................",
                      "................", "................", "................", "................",
                      "................", "................", "................", "................"})},
        // Two half-width letters side by side in one cell.
        {u"AB", grid({"................", "...#....####....", "...#....#...#...", "..#.#...#....#..",
                      "..#.#...#....#..", "..#.#...#....#..", ".#...#..#...#...", ".#...#..#####...",
                      ".#...#..#....#..", ".#####..#.....#.", "#.....#.#.....#.", "#.....#.#.....#.",
                      "#.....#.#....#..", "#.....#.#####...", "................", "................"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawCell(QString::fromUtf16(c.piece)), c.expected)
            << QString::fromUtf16(c.piece).toStdString();
}

TEST(DotGlyphTest, MirroringSwapsRowsAndColumns)
{
    // "＝" is two horizontal bars in the face and two vertical bars mirrored.
    const QStringList face = printed(QStringLiteral(u"＝"), GlyphFace::Gothic);
    const QStringList drawn = drawCell(QStringLiteral(u"＝"));
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            ASSERT_EQ(drawn[j][i], face[i][j]) << i << "," << j;
    EXPECT_GT(ink(drawn), 0);
}

TEST(DotGlyphTest, FullStopIsCutAtTheRasterEdge)
{
    // Pushed 10 right and 10 up: what the face draws in its lower left ends
    // up in the upper right, and everything else is gone.
    const QStringList face = printed(QStringLiteral(u"。"), GlyphFace::Gothic);
    const QStringList drawn = drawCell(QStringLiteral(u"。"));
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            const bool inside = i - 10 >= 0 && j + 10 < 16;
            const QChar expected = inside ? face[j + 10][i - 10] : QLatin1Char('.');
            ASSERT_EQ(drawn[j][i], expected) << i << "," << j;
        }
}

TEST(DotGlyphTest, SaruAndYamaMoveOneDotInTheGothicModes)
{
    struct Case {
        qint16 fontMode;
        GlyphFace face;
        int dx;
    };
    const Case cases[] = {{0, GlyphFace::Gothic, 1},
                          {1, GlyphFace::Mincho, 0},
                          {2, GlyphFace::Gothic, 1},
                          {3, GlyphFace::Mincho, 0},
                          {4, GlyphFace::Mincho, 0}};
    for (const char16_t* ch : {u"申", u"山"}) {
        const QString piece = QString::fromUtf16(ch);
        for (const Case& c : cases) {
            EXPECT_EQ(drawCell(piece, c.fontMode), printed(piece, c.face, c.dx))
                << piece.toStdString() << " FontMode " << c.fontMode;
        }
        // A moved glyph really is a different picture from the unmoved one.
        EXPECT_NE(printed(piece, GlyphFace::Gothic, 1), printed(piece, GlyphFace::Gothic, 0));
    }
}

TEST(DotGlyphTest, ClassificationTable)
{
    const QString mirrored = QStringLiteral(u"（）『』〔〕「」［］＜＞｛｝〈〉《》【】\uFF5E＝→←⇒⇔");
    ASSERT_EQ(mirrored.size(), 26);
    for (QChar c : mirrored) {
        const PiecePlacement p = classifyPiece(QString(c), 0);
        EXPECT_TRUE(p.mirrored) << QString(c).toStdString();
        EXPECT_EQ(p.dx, 0);
        EXPECT_EQ(p.dy, 0);
        EXPECT_FALSE(p.replacement);
    }

    struct Case {
        const char16_t* piece;
        int dx, dy;
    };
    for (const Case& c : {Case{u"。", 10, -10}, Case{u"、", 10, -10}, Case{u"あ", 0, 0}, Case{u"（あ", 0, 0},
                          Case{u"ｱｲ", 0, 0}}) {
        const PiecePlacement p = classifyPiece(QString::fromUtf16(c.piece), 0);
        EXPECT_EQ(p.dx, c.dx) << QString::fromUtf16(c.piece).toStdString();
        EXPECT_EQ(p.dy, c.dy);
        EXPECT_FALSE(p.mirrored);
    }
}

TEST(DotGlyphTest, CharacterCodeIsSigned16Bit)
{
    struct Case {
        const char16_t* text;
        qint16 code;
    };
    const Case cases[] = {
        {u"A", 65},
        {u"ｱ", 0xB1},
        {u"Aあ", 65},
        {u"あ", 0x82A0 - 65536},
        {u"亜", -30561},
        {u"０", -32177},
        {u"ｚ", 0x829A - 65536},
        {u"", 0},
        {u"😀", 0x8148 - 65536}, // not in the code page: drawn as "？"
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp932Code(QString::fromUtf16(c.text)), c.code) << QString::fromUtf16(c.text).toStdString();
}

TEST(DotGlyphTest, FaceChoiceByFontMode)
{
    struct Case {
        qint16 fontMode;
        qint16 code;
        GlyphFace face;
    };
    const auto G = GlyphFace::Gothic;
    const auto M = GlyphFace::Mincho;
    const Case cases[] = {
        {0, -32096, G},
        {1, 65, M},
        // 2: kanji and one-byte characters Gothic, the rest Mincho
        {2, 65, G},
        {2, 0xB1, G},
        {2, -30561, G},
        {2, -30562, M},
        {2, -32096, M},
        {2, -8128, G},
        // 3: the opposite split
        {3, -30562, G},
        {3, -30561, M},
        {3, 65, M},
        // 4: full-width digits and Latin letters Gothic, the rest Mincho
        {4, -32177, G},
        {4, -32102, G},
        {4, -32178, M},
        {4, -32101, M},
        {4, 65, M},
        {4, -30561, M},
        {5, -32096, G},
        {-1, 65, G},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseFace(c.fontMode, c.code), c.face) << c.fontMode << " " << c.code;
}

TEST(DotGlyphTest, MixedFontModesDrawInTheChosenFace)
{
    // Half-width letters look the same in both faces of this family, so the
    // Mincho half of the split shows on kana.
    EXPECT_EQ(drawCell(QStringLiteral(u"Ａ"), 4), printed(QStringLiteral(u"Ａ"), GlyphFace::Gothic));
    EXPECT_EQ(drawCell(QStringLiteral(u"あ"), 4), printed(QStringLiteral(u"あ"), GlyphFace::Mincho));
    EXPECT_EQ(drawCell(QStringLiteral(u"あ"), 2), printed(QStringLiteral(u"あ"), GlyphFace::Mincho));
    EXPECT_NE(printed(QStringLiteral(u"あ"), GlyphFace::Gothic),
              printed(QStringLiteral(u"あ"), GlyphFace::Mincho));
}

TEST(DotGlyphTest, OnlyPureBlackMakesADot)
{
    QImage scratch = makeScratchRaster();
    scratch.setPixel(1, 2, qRgb(0, 0, 0));
    scratch.setPixel(3, 4, qRgb(1, 1, 1)); // near black, as smoothing leaves it
    scratch.setPixel(5, 6, qRgb(128, 128, 128));
    QImage strip = blankStrip();
    plotDots(strip, scratch, 2, 0, false, kDot);
    QImage mirrored = blankStrip();
    plotDots(mirrored, scratch, 2, 0, true, kDot);
    int dots = 0, mirroredDots = 0;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x) {
            dots += strip.pixel(x, y) == kDot;
            mirroredDots += mirrored.pixel(x, y) == kDot;
        }
    EXPECT_EQ(dots, 1);
    EXPECT_EQ(strip.pixel(2 + 2, 4), kDot);
    EXPECT_EQ(mirroredDots, 1);
    EXPECT_EQ(mirrored.pixel(2 + 4, 2), kDot);
}

TEST(DotGlyphTest, EmptyPieceClearsTheScratchAndDrawsNothing)
{
    QImage strip = blankStrip();
    QImage scratch = makeScratchRaster();
    scratch.fill(Qt::black);
    QString piece;
    drawDot16(strip, scratch, 0, 0, piece, DotStyle{0, false, kDot});
    EXPECT_EQ(scratch, makeScratchRaster());
    EXPECT_EQ(strip, blankStrip());
}

TEST(DotGlyphTest, BadPiecesDrawSafely)
{
    // Outside the code page, and the half of a character cut by the byte
    // layout (U+FFFD): both come out as the face's "？".
    const QStringList question = drawCell(QStringLiteral(u"？"));
    EXPECT_EQ(drawCell(QStringLiteral(u"😀")), question);
    EXPECT_EQ(drawCell(QString(QChar(0xFFFD))), question);
    EXPECT_GT(ink(question), 0);

    // A cell drawn partly or wholly off the strip, and a piece far longer
    // than a cell, lose what does not fit.
    QImage strip = blankStrip(20);
    QImage scratch = makeScratchRaster();
    QString piece = QString(300, QChar(0x5C71));
    drawDot16(strip, scratch, -10, 10, piece, DotStyle{0, true, kDot});
    drawDot16(strip, scratch, 1000000, -1000000, piece, DotStyle{0, false, kDot});
    drawDot16(strip, scratch, 2147483647, 2147483647, piece, DotStyle{0, false, kDot});
    QImage odd(3, 3, QImage::Format_Mono);
    drawDot16(strip, odd, 0, 0, piece, DotStyle{0, false, kDot});
    EXPECT_EQ(odd.size(), QSize(16, 16));
}

TEST(DotGlyphTest, BoldThickensTheStrokes)
{
    for (const char16_t* ch : {u"山", u"A", u"ｱ"}) {
        const QString piece = QString::fromUtf16(ch);
        for (qint16 mode : {0, 1})
            EXPECT_GT(ink(drawCell(piece, mode, true)), ink(drawCell(piece, mode, false)))
                << piece.toStdString() << " " << mode;
    }
}

TEST(GlyphSourceTest, CharactersMissingFromTheBitmapFacesComeFromTheOutlineFaces)
{
    // "①" is a code-page extension that JIS X 0208 lacks.
    EXPECT_GT(ink(printed(QStringLiteral(u"①"), GlyphFace::Gothic)), 10);
}

TEST(GlyphSourceTest, FallsBackWhenFacesAreMissing)
{
    const GlyphFaceFiles all = GlyphFaceFiles::locate();
    GlyphFaceFiles outlineOnly;
    outlineOnly.outlineGothic = all.outlineGothic;
    outlineOnly.outlineMincho = all.outlineMincho;
    // Damaged copies of a face: cut short, a lying length in the trailer,
    // and no compressed data at all.
    QTemporaryDir dir;
    QFile real(all.gothic);
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray face = real.readAll();
    QByteArray lying = face;
    lying.replace(lying.size() - 4, 4, QByteArray("\xff\xff\xff\x7f", 4));
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    GlyphFaceFiles damaged;
    damaged.gothic = write("cut.pcf.gz", face.left(face.size() / 2));
    damaged.mincho = write("lying.pcf.gz", lying);
    damaged.half = write("garbage.pcf.gz", QByteArray(64, 'x'));
    GlyphFaceFiles bogus;
    bogus.gothic = bogus.mincho = bogus.half = QStringLiteral("/nonexistent/shnmk16.pcf.gz");
    bogus.outlineGothic = QStringLiteral(VELODNA_SOURCE_DIR "/CMakeLists.txt"); // not a font

    struct Case {
        const char* name;
        GlyphFaceFiles files;
        bool outline;
    };
    for (const Case& c : {Case{"outline only", outlineOnly, true}, Case{"nothing usable", bogus, false},
                          Case{"nothing", GlyphFaceFiles{}, false}, Case{"damaged", damaged, false}}) {
        GlyphSource source(c.files);
        EXPECT_FALSE(source.hasBitmapFaces()) << c.name;
        EXPECT_EQ(source.hasOutlineFaces(), c.outline) << c.name;
        EXPECT_FALSE(source.warning().isEmpty()) << c.name;
        for (const char16_t* ch : {u"山", u"A", u"ｱ", u"😀"}) {
            QImage scratch = makeScratchRaster();
            source.print(scratch, QString::fromUtf16(ch), GlyphFace::Mincho, true, 0, 0);
            int black = 0, other = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const QRgb p = scratch.pixel(x, y);
                    black += p == qRgb(0, 0, 0);
                    other += p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255);
                }
            EXPECT_GT(black, 4) << c.name << " " << QString::fromUtf16(ch).toStdString();
            EXPECT_EQ(other, 0) << c.name;
        }
    }
}
