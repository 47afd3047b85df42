/*
 * Draws a row of seven-segment digits into an image: unlit 8s on the background, with the shown
 * characters lit over them. DrawDegit fetches the glyph set for the requested look, cuts the text
 * to the positions that can show, then copies ready-made tiles or, when the surface does not fit
 * them exactly, blends alpha masks. Masks come from an installed font or from polygons drawn in
 * code, and tiles are composed from masks; both are cached on first use. The size and
 * drawn-in-code queries go through the same cache, so they answer for what is really drawn.
 */
#include "panel/DegitRenderer.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPolygonF>
#include <QVarLengthArray>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/Colour.h"
#include "common/Units.h"

namespace velodna {

namespace {

// Indexed by the normalised DegitSize, so the order of the rows matters.
constexpr DegitSizeClass kSizeClasses[4] = {
    {195, 300, 18},
    {255, 390, 24},
    {285, 435, 27},
    {165, 225, 14},
};

// An unknown style or size falls back to 0, which keeps the table lookups below in range and lets
// odd stored values share one glyph set.
int normalisedStyle(int degitStyle)
{
    return degitStyle == 1 || degitStyle == 2 ? degitStyle : 0;
}
int normalisedSize(int degitSize)
{
    return degitSize >= 1 && degitSize <= 3 ? degitSize : 0;
}

// Segment bits a..g as 1, 2, 4, ... 64, for the characters the code-drawn
// face knows.
int segmentBits(char32_t c)
{
    struct Entry {
        char c;
        int bits;
    };
    // Example: 'A' is 0x77, which is every segment except d (0x08), the bottom bar.
    static constexpr Entry kTable[] = {
        {'0', 0x3F}, {'1', 0x06}, {'2', 0x5B}, {'3', 0x4F}, {'4', 0x66}, {'5', 0x6D}, {'6', 0x7D},
        {'7', 0x07}, {'8', 0x7F}, {'9', 0x6F}, {'-', 0x40}, {'_', 0x08}, {'A', 0x77}, {'b', 0x7C},
        {'C', 0x39}, {'c', 0x58}, {'d', 0x5E}, {'E', 0x79}, {'F', 0x71}, {'H', 0x76}, {'h', 0x74},
        {'J', 0x1E}, {'L', 0x38}, {'n', 0x54}, {'o', 0x5C}, {'P', 0x73}, {'r', 0x50}, {'t', 0x78},
        {'U', 0x3E}, {'u', 0x1C}, {'y', 0x6E},
    };
    for (const Entry& e : kTable)
        if (char32_t(e.c) == c)
            return e.bits;
    // A letter with only one case in the table shows in that case.
    if (c < 0x80 && std::isalpha(int(c))) {
        // 'B' is not in the table, so it is found as 'b' (0x7C). The ASCII check above keeps the
        // argument within what the cctype functions accept.
        const char32_t other =
            std::islower(int(c)) ? char32_t(std::toupper(int(c))) : char32_t(std::tolower(int(c)));
        for (const Entry& e : kTable)
            if (char32_t(e.c) == other)
                return e.bits;
    }
    return 0;
}

// Blends one colour into the surface through an 8-bit alpha mask whose left edge is at x0. The
// surface must have 32-bit pixels, as rows are written as QRgb. A null mask, which stands for a
// blank or unknown character, draws nothing.
void blendMask(QImage& surface, const QImage& mask, int x0, QRgb colour)
{
    if (mask.isNull())
        return;
    const int w = mask.width();
    const int h = qMin(mask.height(), surface.height());
    // Clips to the surface in mask columns: with x0 = -5 the first five columns are skipped, and
    // the right end stops at the surface's width. x0 may thus lie outside the image on either
    // side.
    const int from = qMax(0, -x0);
    const int to = qMin(w, surface.width() - x0);
    if (from >= to)
        return;
    const int cr = qRed(colour), cg = qGreen(colour), cb = qBlue(colour);
    for (int y = 0; y < h; ++y) {
        const uchar* m = mask.constScanLine(y);
        QRgb* d = reinterpret_cast<QRgb*>(surface.scanLine(y)) + x0;
        for (int x = from; x < to; ++x) {
            const int a = m[x];
            if (a == 0)
                continue;
            if (a == 255) {
                d[x] = colour;
                continue;
            }
            const int na = 255 - a;
            const QRgb o = d[x];
            // Adding 127 before dividing by 255 rounds to the nearest level instead of always
            // down.
            d[x] = qRgb((cr * a + qRed(o) * na + 127) / 255, (cg * a + qGreen(o) * na + 127) / 255,
                        (cb * a + qBlue(o) * na + 127) / 255);
        }
    }
}

// Alpha masks of one face at one size class, one per character, made on
// first use. All masks are a position wide and a cell high.
class GlyphSet {
  public:
    // Settles the face, the pixel size and the common origin once. The look must already be
    // normalised, as glyphSet does. Whether the font family is installed is also decided here for
    // good, so fonts have to be registered before a look is first used.
    explicit GlyphSet(const DegitLook& look)
        : look_(look), cls_(degitSizeClass(look.degitSize)), pitch_(cls_.pitchPx()), height_(cls_.heightPx())
    {
        const QString family = degitFontFamily(look.degitStyle);
        inCode_ = look.segmentsInCode || !QFontDatabase::families().contains(family);
        if (inCode_)
            return;
        font_ = QFont(family);
        font_.setStyleStrategy(QFontStrategy());
        font_.setBold(look.bold);
        // Leaves one pixel free on each side of the 8, besides the extra spacing on the right.
        const int boxW = pitch_ - look.extraSpacing - 2;
        const int boxH = height_ - 2;
        // The largest pixel size, from the cell's height down to 5 (else 4),
        // whose 8 fits the box. Each size tried opens the face once more, so
        // the 8 at the cell's height gives the likely size, and the sizes
        // either side of it settle the answer.
        QRect r8;
        // Each probe changes font_ and r8 as a side effect; the guess below relies on r8 still
        // describing the full-height probe.
        auto fits = [&](int size) {
            font_.setPixelSize(size);
            r8 = QFontMetrics(font_).tightBoundingRect(QStringLiteral("8"));
            return r8.width() <= boxW && r8.height() <= boxH;
        };
        pixelSize_ = height_;
        if (!fits(pixelSize_)) {
            int guess = pixelSize_ - 1;
            // Scales by the tighter of the two directions. With a height of 20 and an 8 measuring
            // 16 x 20 against a box of 11 x 18, the factor is 11/16 and the guess is 14.
            if (r8.width() > 0 && r8.height() > 0)
                guess = qRound(pixelSize_ * qMin(qreal(boxW) / r8.width(), qreal(boxH) / r8.height()));
            guess = qBound(5, guess, pixelSize_ - 1);
            if (fits(guess)) {
                while (guess + 1 < height_ && fits(guess + 1))
                    ++guess;
            } else {
                // The decrement happens inside the test, so the loop ends on the first size that
                // fits, or on 4 whether it fits or not.
                while (guess > 4 && !fits(--guess)) {
                }
            }
            pixelSize_ = qMax(4, guess);
        }
        // The last probe may have left a size that did not fit, so the chosen one is set again
        // before measuring. QFontMetrics does not follow later changes to the font, hence metrics_
        // is built only now.
        font_.setPixelSize(pixelSize_);
        r8 = QFontMetrics(font_).tightBoundingRect(QStringLiteral("8"));
        metrics_.emplace(font_);
        // Every glyph shares the 8's origin, so a lit digit covers its 8 exactly.
        originX_ = (pitch_ - look.extraSpacing - r8.width()) / 2 - r8.x();
        // r8.y() is measured from the baseline and is negative above it. With a height of 20 and
        // an 8 of height 16 at y = -16, the baseline lands at 2 + 16 = 18.
        baseline_ = (height_ - r8.height()) / 2 - r8.y();
    }

    bool inCode() const { return inCode_; }
    int pixelSize() const { return inCode_ ? 0 : pixelSize_; }
    int pitch() const { return pitch_; }

    int height() const { return height_; }

    // A whole position as drawn in one palette: background, the unlit 8 and
    // the character over it. Positions never overlap, so a cell whose width
    // is its positions is just these tiles side by side.
    const QImage& tile(char32_t c, quint32 back, quint32 unlit, quint32 lit)
    {
        Palette* pal = nullptr;
        for (Palette& p : palettes_)
            if (p.back == back && p.unlit == unlit && p.lit == lit)
                pal = &p;
        if (!pal) {
            // The panel uses one palette and the options preview another; a
            // short list that starts over bounds the memory of odd callers.
            if (palettes_.size() >= 8)
                palettes_.clear();
            palettes_.push_back({back, unlit, lit, {}});
            // Taken after the push, which may move the vector's elements.
            pal = &palettes_.back();
        }
        auto it = pal->tiles.find(c);
        if (it == pal->tiles.end()) {
            if (pal->tiles.size() >= 256)
                pal->tiles.clear();
            QImage t(pitch_, height_, QImage::Format_RGB32);
            t.fill(rgbFromBgr(back));
            // The unlit 8 is painted for blanks as well, so an empty position still shows its dark
            // segments. A character the face lacks looks the same as a blank.
            blendMask(t, mask('8'), 0, rgbFromBgr(unlit));
            if (c != ' ')
                blendMask(t, mask(c), 0, rgbFromBgr(lit));
            it = pal->tiles.insert(c, t);
        }
        // The reference points into the hash and holds only until the next tile() call, which may
        // grow or clear it.
        return *it;
    }

    // A null mask is cached too, so a character that cannot be drawn is tried only once.
    const QImage& mask(char32_t c)
    {
        auto it = masks_.find(c);
        if (it == masks_.end())
            it = masks_.insert(c, makeMask(c));
        return *it;
    }

  private:
    static QFont::StyleStrategy QFontStrategy()
    {
        // No borrowing from other families: a segment display shows nothing
        // for a character it has no segments for.
        return QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias);
    }

    // Draws the character in white on a transparent canvas and keeps only the alpha channel, so
    // one mask serves any colour. Returns a null image for a space, an unknown character or a
    // glyph that left no pixel.
    QImage makeMask(char32_t c)
    {
        if (c == ' ')
            return QImage();
        QImage canvas(pitch_, height_, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        bool drawn = false;
        {
            // The painter lives in its own block so that it has finished before the canvas is
            // read.
            QPainter p(&canvas);
            p.setRenderHint(QPainter::Antialiasing);
            if (inCode_) {
                drawn = drawSegments(p, c);
            } else if (metrics_->inFontUcs4(c)) {
                p.setFont(font_);
                p.setPen(Qt::white);
                p.drawText(originX_, baseline_, QString::fromUcs4(&c, 1));
                drawn = true;
            }
        }
        if (!drawn)
            return QImage();
        QImage alpha(pitch_, height_, QImage::Format_Alpha8);
        bool any = false;
        for (int y = 0; y < height_; ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
            uchar* dst = alpha.scanLine(y);
            for (int x = 0; x < pitch_; ++x) {
                dst[x] = static_cast<uchar>(qAlpha(src[x]));
                any = any || dst[x] != 0;
            }
        }
        return any ? alpha : QImage();
    }

    // Code-drawn face, fitted to the same box as the font's 8. Returns false for a character
    // without segments, which makes makeMask report it as missing.
    bool drawSegments(QPainter& p, char32_t c)
    {
        const qreal boxW = pitch_ - look_.extraSpacing - 2;
        const qreal mini = normalisedStyle(look_.degitStyle) == 2 ? 0.8 : 1.0;
        const qreal boxH = (height_ - 2) * mini;
        const qreal x0 = (pitch_ - look_.extraSpacing - boxW) / 2;
        const qreal y0 = (height_ - boxH) / 2;
        // A box 11 wide gives strokes 2.2 thick, or 1.54 in style 1; 1.5 is the floor.
        const qreal t = qMax<qreal>(1.5, boxW * (normalisedStyle(look_.degitStyle) == 1 ? 0.14 : 0.2));
        const qreal h = t / 2;
        const qreal gap = 0.5;
        // These are centre lines, set in by half a stroke so the outer edges meet the box.
        const qreal left = x0 + h, right = x0 + boxW - h;
        const qreal top = y0 + h, mid = y0 + boxH / 2, bottom = y0 + boxH - h;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The point is not in the segment table; it is centred on the box's right edge, at the
        // height of the bottom bar.
        if (c == '.') {
            p.drawEllipse(QPointF(x0 + boxW, bottom), h, h);
            return true;
        }
        const int bits = segmentBits(c);
        // Each segment is a hexagon with pointed ends, shortened by the gap at both ends so that
        // neighbours stay apart at the corners.
        auto across = [&](qreal y) {
            const qreal a = left + gap, b = right - gap;
            p.drawPolygon(
                QPolygonF({{a, y}, {a + h, y - h}, {b - h, y - h}, {b, y}, {b - h, y + h}, {a + h, y + h}}));
        };
        auto down = [&](qreal x, qreal ya, qreal yb) {
            const qreal a = ya + gap, b = yb - gap;
            p.drawPolygon(
                QPolygonF({{x, a}, {x + h, a + h}, {x + h, b - h}, {x, b}, {x - h, b - h}, {x - h, a + h}}));
        };
        // The bits follow segmentBits: '1' is 0x06 and draws just the two right-hand bars.
        if (bits & 0x01)
            across(top);
        if (bits & 0x02)
            down(right, top, mid);
        if (bits & 0x04)
            down(right, mid, bottom);
        if (bits & 0x08)
            across(bottom);
        if (bits & 0x10)
            down(left, mid, bottom);
        if (bits & 0x20)
            down(left, top, mid);
        if (bits & 0x40)
            across(mid);
        return bits != 0;
    }

    DegitLook look_;
    DegitSizeClass cls_;
    int pitch_;
    int height_;
    bool inCode_ = true;
    QFont font_;
    // Filled only when a font is used; makeMask reads it only in that case.
    std::optional<QFontMetrics> metrics_;
    int pixelSize_ = 0;
    int originX_ = 0;
    int baseline_ = 0;
    QHash<char32_t, QImage> masks_;
    struct Palette {
        quint32 back, unlit, lit;
        QHash<char32_t, QImage> tiles;
    };
    std::vector<Palette> palettes_;
};

GlyphSet& glyphSet(const DegitLook& look)
{
    // The cells live on the window thread only, so one unguarded cache serves all.
    static std::map<int, std::unique_ptr<GlyphSet>> sets;
    // Each setting has its own bits: style in 0-1, size in 2-3, then bold, spacing and in-code.
    // Style 2, size 3 and bold give 2 + 12 + 16 = 30. A further setting that changes the drawing
    // must join the key, or different looks would share masks.
    const int key = normalisedStyle(look.degitStyle) | normalisedSize(look.degitSize) << 2 |
                    (look.bold ? 1 : 0) << 4 | qBound(0, look.extraSpacing, 1) << 5 |
                    (look.segmentsInCode ? 1 : 0) << 6;
    auto& slot = sets[key];
    if (!slot) {
        // Built from the normalised values, so the set does not depend on which of several
        // equivalent looks asked first.
        DegitLook norm = look;
        norm.degitStyle = static_cast<qint16>(normalisedStyle(look.degitStyle));
        norm.degitSize = static_cast<qint16>(normalisedSize(look.degitSize));
        norm.extraSpacing = qBound(0, look.extraSpacing, 1);
        slot = std::make_unique<GlyphSet>(norm);
    }
    return *slot;
}

} // namespace

int DegitSizeClass::pitchPx() const
{
    return twipsToPx(pitchTwips);
}
int DegitSizeClass::heightPx() const
{
    return twipsToPx(heightTwips);
}

DegitSizeClass degitSizeClass(int degitSize)
{
    return kSizeClasses[normalisedSize(degitSize)];
}

QString degitFaceName(int degitStyle)
{
    static const char* const names[] = {"Z_DegitA", "Z_DegitB", "Z_DegitC"};
    return QString::fromLatin1(names[normalisedStyle(degitStyle)]);
}

QString degitFontFamily(int degitStyle)
{
    static const char* const families[] = {"DSEG7 Classic", "DSEG7 Modern", "DSEG7 Classic Mini"};
    return QString::fromLatin1(families[normalisedStyle(degitStyle)]);
}

bool oldGenerationLook(const OsVersion& os)
{
    // Either test is enough: platformId 2 with major 4 qualifies, with major 5 it does not.
    return os.platformId == 1 || os.major == 4;
}

bool degitDrawnInCode(const DegitLook& look)
{
    return glyphSet(look).inCode();
}

int degitFontPixelSize(const DegitLook& look)
{
    // Builds the glyph set on first use, including the font probing; a code-drawn look gives 0.
    return glyphSet(look).pixelSize();
}

void DrawDegit(QImage& surface, const QString& shown, int keta, quint32 back, quint32 unlit, quint32 lit,
               const DegitLook& look)
{
    // Both drawing paths write raw 32-bit pixels, so another format is converted first and the
    // caller's image is replaced.
    if (surface.format() != QImage::Format_RGB32)
        surface = surface.convertToFormat(QImage::Format_RGB32);
    if (keta <= 0 || surface.isNull()) {
        surface.fill(rgbFromBgr(back));
        return;
    }
    GlyphSet& glyphs = glyphSet(look);
    const int pitch = glyphs.pitch();
    // Positions past the right edge cannot show; a stored Keta far out of
    // range costs no more than a full row.
    const int positions = qMin(keta, surface.width() / pitch + 1);

    QVarLengthArray<char32_t, 16> chars;
    // Keeps the rightmost characters: "12345" in four positions shows 2345. A surrogate pair then
    // becomes one character and takes one position.
    const QString cut = shown.right(positions);
    for (qsizetype i = 0; i < cut.size(); ++i) {
        const QChar ch = cut.at(i);
        if (ch.isHighSurrogate() && i + 1 < cut.size() && cut.at(i + 1).isLowSurrogate()) {
            chars.append(QChar::surrogateToUcs4(ch, cut.at(i + 1)));
            ++i;
        } else {
            chars.append(ch.unicode());
        }
    }
    const int count = static_cast<int>(qMin<qsizetype>(chars.size(), positions));

    // Fast path for a surface exactly as large as its positions: whole tiles are copied without
    // blending. With 4 positions and "12", firstLit is 2, so the first two tiles are blanks.
    if (surface.width() == positions * pitch && surface.height() == glyphs.height()) {
        uchar* bits = surface.bits();
        const qsizetype stride = surface.bytesPerLine();
        const size_t rowBytes = size_t(pitch) * sizeof(QRgb);
        const int firstLit = positions - count;
        const int rows = glyphs.height();
        for (int p = 0; p < positions; ++p) {
            const char32_t c = p < firstLit ? char32_t(' ') : chars[p - firstLit];
            const QImage& t = glyphs.tile(c, back, unlit, lit);
            // Tiles are pitch x height RGB32, so their rows follow each other
            // at their own stride; read the pointers once, not per row.
            const uchar* src = t.constBits();
            const qsizetype srcStride = t.bytesPerLine();
            uchar* dst = bits + size_t(p) * rowBytes;
            for (int y = 0; y < rows; ++y)
                memcpy(dst + y * stride, src + y * srcStride, rowBytes);
        }
        return;
    }

    // Any other size is blended piece by piece. The unlit 8s start at the left edge, while the lit
    // text ends at the right edge: two characters of pitch 13 on a width of 60 start at 34.
    surface.fill(rgbFromBgr(back));
    const QImage& eight = glyphs.mask('8');
    const QRgb unlitRgb = rgbFromBgr(unlit);
    for (int i = 0; i < positions; ++i)
        blendMask(surface, eight, i * pitch, unlitRgb);
    const QRgb litRgb = rgbFromBgr(lit);
    int x = surface.width() - count * pitch;
    for (int i = chars.size() - count; i < chars.size(); ++i) {
        // Skips characters wholly left of the surface: five of pitch 13 on a width of 52 start at
        // -13, so the first is not drawn. blendMask clips a partly visible one.
        if (x > -pitch)
            blendMask(surface, glyphs.mask(chars[i]), x, litRgb);
        x += pitch;
    }
}

} // namespace velodna
