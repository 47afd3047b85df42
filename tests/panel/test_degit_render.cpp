// The renderer lights exactly the positions the text rules say, in both the
// installed faces and the segments drawn in code.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include "panel/DegitRenderer.h"
#include "panel/DegitText.h"

using namespace velodna;

namespace {

constexpr quint32 kBack = 0x00101010, kUnlit = 0x00404040, kLit = 0x0072D2F8;

QImage render(const QString& shown, int keta, const DegitLook& look)
{
    const DegitSizeClass cls = degitSizeClass(look.degitSize);
    QImage img(cls.pitchPx() * qMax(keta, 0), cls.heightPx(), QImage::Format_RGB32);
    DrawDegit(img, shown, keta, kBack, kUnlit, kLit, look);
    return img;
}

QImage column(const QImage& img, int pos, int pitch)
{
    return img.copy(pos * pitch, 0, pitch, img.height());
}

std::vector<DegitLook> looks()
{
    std::vector<DegitLook> out;
    for (bool inCode : {false, true})
        for (qint16 style = 0; style < 3; ++style)
            for (qint16 size = 0; size < 4; ++size) {
                DegitLook l;
                l.degitStyle = style;
                l.degitSize = size;
                l.segmentsInCode = inCode;
                out.push_back(l);
            }
    DegitLook old;
    old.bold = false;
    old.extraSpacing = 1;
    out.push_back(old);
    return out;
}

std::string describe(const DegitLook& l)
{
    return "style " + std::to_string(l.degitStyle) + " size " + std::to_string(l.degitSize) +
           (l.segmentsInCode ? " in code" : " face") + (l.bold ? "" : " regular");
}

} // namespace

TEST(DegitRender, InstalledFacesAreUsed)
{
    for (int style = 0; style < 3; ++style) {
        ASSERT_TRUE(QFontDatabase::families().contains(degitFontFamily(style))) << style;
        DegitLook l;
        l.degitStyle = static_cast<qint16>(style);
        EXPECT_FALSE(degitDrawnInCode(l));
        EXPECT_GT(degitFontPixelSize(l), 0);
    }
    EXPECT_EQ(degitFaceName(1), QString("Z_DegitB"));
    EXPECT_EQ(degitFaceName(7), QString("Z_DegitA"));
}

// The face is drawn at the largest pixel size, from the cell's height down,
// whose 8 fits the position less its spacing and a pixel each side.
TEST(DegitRender, FaceSizeIsTheLargestWhoseEightFits)
{
    for (qint16 style = 0; style < 3; ++style)
        for (qint16 size = 0; size < 4; ++size)
            for (bool bold : {true, false})
                for (int spacing : {0, 1}) {
                    DegitLook l;
                    l.degitStyle = style;
                    l.degitSize = size;
                    l.bold = bold;
                    l.extraSpacing = spacing;
                    const DegitSizeClass cls = degitSizeClass(size);
                    QFont f(degitFontFamily(style));
                    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
                    f.setBold(bold);
                    int expected = cls.heightPx();
                    for (; expected > 4; --expected) {
                        f.setPixelSize(expected);
                        const QRect r = QFontMetrics(f).tightBoundingRect(QStringLiteral("8"));
                        if (r.width() <= cls.pitchPx() - spacing - 2 && r.height() <= cls.heightPx() - 2)
                            break;
                    }
                    EXPECT_EQ(degitFontPixelSize(l), expected) << describe(l) << " spacing " << spacing;
                }
}

// Each position of a rendered cell must be pixel for pixel either the unlit
// position or the same character rendered alone there.
TEST(DegitRender, LightsExactlyTheExpectedPositions)
{
    struct Case {
        QVariant value;
        DegitTextSettings s;
        const char* lit;
    };
    const Case cases[] = {
        {150, {4, 0, 0, 0}, " 150"},       {150, {4, 0, 0, 1}, "150 "}, {7, {4, 0, 2, 1}, " 07 "},
        {-1, {4, 0, 0, 0}, "  -1"},        {0, {4, 1, 0, 0}, "   0"},   {12345, {4, 0, 0, 0}, "2345"},
        {QString(), {4, 0, 0, 0}, "    "},
    };
    for (const DegitLook& look : looks()) {
        const int pitch = degitSizeClass(look.degitSize).pitchPx();
        const QImage dark = render(QString(), 4, look);
        const QImage eights = render("8888", 4, look);
        for (int p = 0; p < 4; ++p)
            ASSERT_NE(column(dark, p, pitch), column(eights, p, pitch)) << describe(look);
        for (const Case& c : cases) {
            const QString shown = shownText(c.value, c.s);
            ASSERT_EQ(litPositions(shown, 4), QString::fromLatin1(c.lit));
            const QImage img = render(shown, 4, look);
            for (int p = 0; p < 4; ++p) {
                const QChar ch = QLatin1Char(c.lit[p]);
                const QImage expected = ch == ' ' ? dark : render(QString(4, ch), 4, look);
                EXPECT_EQ(column(img, p, pitch), column(expected, p, pitch))
                    << describe(look) << " value " << c.value.toString().toStdString() << " position " << p;
            }
        }
    }
}

// A surface that is not exactly its positions is drawn glyph by glyph rather
// than from whole-position tiles; both ways must give the same pixels.
TEST(DegitRender, TiledAndBlendedDrawingAgree)
{
    for (const DegitLook& look : looks()) {
        const DegitSizeClass cls = degitSizeClass(look.degitSize);
        const QString shown = shownText(-123, {4, 0, 0, 0});
        const QImage tiled = render(shown, 4, look);
        QImage taller(cls.pitchPx() * 4, cls.heightPx() + 1, QImage::Format_RGB32);
        DrawDegit(taller, shown, 4, kBack, kUnlit, kLit, look);
        EXPECT_EQ(taller.copy(0, 0, tiled.width(), tiled.height()), tiled) << describe(look);
    }
}

TEST(DegitRender, LitPixelsAreOnlyInLitPositions)
{
    DegitLook look;
    const int pitch = degitSizeClass(0).pitchPx();
    const QImage img = render(shownText(150, {4, 0, 0, 0}), 4, look);
    const QRgb lit = rgbFromBgr(kLit);
    for (int p = 0; p < 4; ++p) {
        int count = 0;
        const QImage col = column(img, p, pitch);
        for (int y = 0; y < col.height(); ++y)
            for (int x = 0; x < col.width(); ++x)
                count += col.pixel(x, y) == lit;
        if (p == 0)
            EXPECT_EQ(count, 0);
        else
            EXPECT_GT(count, 5) << p;
    }
    // 0x00BBGGRR: the amber default has red F8, green D2, blue 72.
    EXPECT_EQ(lit, qRgb(0xF8, 0xD2, 0x72));
}

TEST(DegitRender, BadInputDrawsWithoutHarm)
{
    DegitLook look;
    // Characters the face lacks stay dark; they do not borrow another family.
    const QImage dark = render(QString(), 4, look);
    EXPECT_EQ(render(QString("運賃"), 4, look), dark);
    QImage none(10, 10, QImage::Format_ARGB32);
    DrawDegit(none, "150", 0, kBack, kUnlit, kLit, look);
    EXPECT_EQ(none.format(), QImage::Format_RGB32);
    EXPECT_EQ(none.pixel(5, 5), rgbFromBgr(kBack));
    // A stored Keta far beyond the surface draws only what fits.
    QImage small(52, 20, QImage::Format_RGB32);
    DrawDegit(small, QString(40000, QLatin1Char('8')), 32767, kBack, kUnlit, kLit, look);
    QImage empty;
    DrawDegit(empty, "150", 4, kBack, kUnlit, kLit, look);
    EXPECT_TRUE(empty.isNull());
    // Out-of-range size classes draw as class 0.
    EXPECT_EQ(degitSizeClass(9).pitchPx(), 13);
    EXPECT_EQ(degitSizeClass(-1).heightPx(), 20);
}

TEST(DegitRender, OsGenerationRule)
{
    EXPECT_TRUE(oldGenerationLook({1, 4}));
    EXPECT_TRUE(oldGenerationLook({1, 6}));
    EXPECT_TRUE(oldGenerationLook({2, 4}));
    EXPECT_FALSE(oldGenerationLook({2, 6}));
    EXPECT_FALSE(oldGenerationLook({2, 10}));
}

namespace {

// The shapes a seven-segment position shows, drawn as the segments sit:
// a bar on top, two bars down each side with a bar between them, a bar at
// the foot.
struct Shape {
    char32_t c;
    const char* rows[3];
};
constexpr Shape kShapes[] = {
    // clang-format off
    {'0', {" _ ", "| |", "|_|"}}, {'1', {"   ", "  |", "  |"}}, {'2', {" _ ", " _|", "|_ "}},
    {'3', {" _ ", " _|", " _|"}}, {'4', {"   ", "|_|", "  |"}}, {'5', {" _ ", "|_ ", " _|"}},
    {'6', {" _ ", "|_ ", "|_|"}}, {'7', {" _ ", "  |", "  |"}}, {'8', {" _ ", "|_|", "|_|"}},
    {'9', {" _ ", "|_|", " _|"}}, {'-', {"   ", " _ ", "   "}}, {'_', {"   ", "   ", " _ "}},
    {'A', {" _ ", "|_|", "| |"}}, {'b', {"   ", "|_ ", "|_|"}}, {'C', {" _ ", "|  ", "|_ "}},
    {'c', {"   ", " _ ", "|_ "}}, {'d', {"   ", " _|", "|_|"}}, {'E', {" _ ", "|_ ", "|_ "}},
    {'F', {" _ ", "|_ ", "|  "}}, {'H', {"   ", "|_|", "| |"}}, {'h', {"   ", "|_ ", "| |"}},
    {'J', {"   ", "  |", "|_|"}}, {'L', {"   ", "|  ", "|_ "}}, {'n', {"   ", " _ ", "| |"}},
    {'o', {"   ", " _ ", "|_|"}}, {'P', {" _ ", "|_|", "|  "}}, {'r', {"   ", " _ ", "|  "}},
    {'t', {"   ", "|_ ", "|_ "}}, {'U', {"   ", "| |", "|_|"}}, {'u', {"   ", "   ", "|_|"}},
    {'y', {"   ", "|_|", " _|"}},
    // A letter drawn in one case only shows in that case; one with no
    // shape at all, like a space, leaves the position dark.
    {'a', {" _ ", "|_|", "| |"}}, {'B', {"   ", "|_ ", "|_|"}}, {'O', {"   ", " _ ", "|_|"}},
    {'K', {"   ", "   ", "   "}}, {'M', {"   ", "   ", "   "}}, {' ', {"   ", "   ", "   "}},
    // clang-format on
};

// Where each stroke of the shapes' rows lies: row, column.
constexpr int kStrokes[7][2] = {{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};

QImage litAlone(char32_t c, const DegitLook& look)
{
    const DegitSizeClass cls = degitSizeClass(look.degitSize);
    QImage img(cls.pitchPx(), cls.heightPx(), QImage::Format_RGB32);
    DrawDegit(img, QString::fromUcs4(&c, 1), 1, 0, 0, 0x00FFFFFF, look);
    return img;
}

bool bright(const QImage& img, int x, int y)
{
    return img.rect().contains(x, y) && qGray(img.pixel(x, y)) >= 128;
}

// Middles of the bright runs along a row (across) or a column (down).
std::vector<int> runMiddles(const QImage& img, int fixed, bool across)
{
    std::vector<int> out;
    const int n = across ? img.width() : img.height();
    int start = -1;
    for (int i = 0; i <= n; ++i) {
        const bool on = i < n && (across ? bright(img, i, fixed) : bright(img, fixed, i));
        if (on && start < 0)
            start = i;
        if (!on && start >= 0) {
            out.push_back((start + i - 1) / 2);
            start = -1;
        }
    }
    return out;
}

} // namespace

// The segments drawn in code light, for every character, the strokes of its
// shape and no others. Each stroke's place is found on the drawn 8: the
// middles of the three bars down its centre and of the two sides between
// them.
TEST(DegitRender, SegmentsDrawnInCodeShowEachCharactersShape)
{
    for (const DegitLook& face : looks()) {
        if (!face.segmentsInCode)
            continue;
        for (bool old : {false, true}) {
            DegitLook look = face;
            look.bold = !old;
            look.extraSpacing = old ? 1 : 0;
            SCOPED_TRACE(describe(look) + " spacing " + std::to_string(look.extraSpacing));
            const QImage eight = litAlone('8', look);
            int left = eight.width(), right = -1;
            for (int y = 0; y < eight.height(); ++y)
                for (int x = 0; x < eight.width(); ++x)
                    if (bright(eight, x, y)) {
                        left = qMin(left, x);
                        right = qMax(right, x);
                    }
            ASSERT_LT(left, right);
            const int centre = (left + right) / 2;
            const std::vector<int> bars = runMiddles(eight, centre, false);
            ASSERT_EQ(bars.size(), 3u);
            const std::vector<int> upper = runMiddles(eight, (bars[0] + bars[1]) / 2, true);
            const std::vector<int> lower = runMiddles(eight, (bars[1] + bars[2]) / 2, true);
            ASSERT_EQ(upper.size(), 2u);
            ASSERT_EQ(lower.size(), 2u);
            const QPoint at[7] = {
                {centre, bars[0]},
                {upper[0], (bars[0] + bars[1]) / 2},
                {centre, bars[1]},
                {upper[1], (bars[0] + bars[1]) / 2},
                {lower[0], (bars[1] + bars[2]) / 2},
                {centre, bars[2]},
                {lower[1], (bars[1] + bars[2]) / 2},
            };
            for (const Shape& s : kShapes) {
                const QImage img = litAlone(s.c, look);
                std::string drawn = "\n   \n   \n   ";
                std::string wanted = drawn;
                for (int k = 0; k < 7; ++k) {
                    const bool on = bright(img, at[k].x(), at[k].y());
                    const auto [row, col] = kStrokes[k];
                    const size_t i = size_t(1 + row * 4 + col);
                    const char stroke = col == 1 ? '_' : '|';
                    drawn[i] = on ? stroke : ' ';
                    wanted[i] = s.rows[row][col];
                }
                EXPECT_EQ(drawn, wanted) << "character '" << char(s.c) << "'";
            }
        }
    }
}
