/*
 * Draws one piece of a stop name as dots on the strip. drawDot16() clears the scratch raster, lets
 * classifyPiece() decide replacement, offset and mirroring, picks a face from the CP932 code, has
 * the GlyphSource print the piece and passes the raster to plotDots(). The scratch raster belongs
 * to the caller and can be reused from cell to cell, and the piece may be rewritten in the
 * caller's string.
 */
#include "stopname/DotGlyph.h"

#include "reslib/Cp932.h"
#include "stopname/GlyphSource.h"

#include <algorithm>
#include <array>

namespace velodna {

namespace {

const std::array<QString, 26>& mirroredPieces()
{
    static const std::array<QString, 26> pieces = [] {
        const char16_t* list[] = {u"（", u"）", u"『",     u"』", u"〔", u"〕", u"「", u"」", u"［",
                                  u"］", u"＜", u"＞",     u"｛", u"｝", u"〈", u"〉", u"《", u"》",
                                  u"【", u"】", u"\uFF5E", u"＝", u"→",  u"←",  u"⇒",  u"⇔"};
        std::array<QString, 26> out;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = QString::fromUtf16(list[i]);
        return out;
    }();
    return pieces;
}

} // namespace

PiecePlacement classifyPiece(const QString& piece, qint16 fontMode)
{
    PiecePlacement p;
    if (piece.isEmpty())
        return p;
    const QString& code = piece;
    if (code == u"ー") {
        p.replacement = QStringLiteral(u"丨");
    } else if (code == u"申" || code == u"山") {
        // The Gothic forms of these two sit one dot left of centre.
        if (fontMode == 0 || fontMode == 2)
            p.dx = 1;
    } else if (std::find(mirroredPieces().begin(), mirroredPieces().end(), code) != mirroredPieces().end()) {
        p.mirrored = true;
    } else if (code == u"。" || code == u"、") {
        // Right and up by 10 dots: these marks sit at the lower left of their cell in horizontal
        // writing and belong at the upper right in vertical writing.
        p.dx = 10;
        p.dy = -10;
    }
    return p;
}

qint16 cp932Code(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const qsizetype len = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    const QByteArray b = toCp932(text.left(len));
    if (b.isEmpty())
        return 0;
    const auto lead = static_cast<quint8>(b.at(0));
    if (b.size() == 1)
        return static_cast<qint16>(lead);
    const auto trail = static_cast<quint8>(b.at(1));
    // 0x889F gives 136 * 256 + 159 - 65536 = -30561, the limit chooseFace() tests for kanji.
    return static_cast<qint16>(static_cast<qint32>(lead) * 256 + trail - 65536);
}

GlyphFace chooseFace(qint16 fontMode, qint16 c)
{
    switch (fontMode) {
    case 0:
        return GlyphFace::Gothic;
    case 1:
        return GlyphFace::Mincho;
    case 2: // kanji (0x889F up) and every one-byte character in Gothic
        return c >= -30561 ? GlyphFace::Gothic : GlyphFace::Mincho;
    case 3:
        // The reverse of mode 2: two-byte codes below 0x889F, such as kana, take Gothic; kanji and
        // one-byte characters take Mincho.
        return c < -30561 ? GlyphFace::Gothic : GlyphFace::Mincho;
    case 4: // full-width digits and Latin letters, 0x824F..0x829A
        return (c >= -32177 && c <= -32102) ? GlyphFace::Gothic : GlyphFace::Mincho;
    default:
        return GlyphFace::Gothic;
    }
}

QImage makeScratchRaster()
{
    QImage img(kScratchSize, kScratchSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void plotDots(QImage& strip, const QImage& scratch, qint32 X, qint32 Y, bool mirrored, QRgb foreColor)
{
    const int w = qMin(scratch.width(), kScratchSize);
    const int h = qMin(scratch.height(), kScratchSize);
    const QRgb black = qRgb(0, 0, 0);
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            if (scratch.pixel(i, j) != black)
                continue;
            // Scratch pixel (3, 5) lands at X + 6, Y + 10, or mirrored at X + 10, Y + 6. The sum
            // is 64-bit so that an extreme X cannot overflow before the bounds test.
            const qint64 sx = static_cast<qint64>(X) + kDotPitch * (mirrored ? j : i);
            const qint64 sy = static_cast<qint64>(Y) + kDotPitch * (mirrored ? i : j);
            if (sx < 0 || sy < 0 || sx >= strip.width() || sy >= strip.height())
                continue;
            strip.setPixel(static_cast<int>(sx), static_cast<int>(sy), foreColor);
        }
    }
}

void drawDot16(QImage& strip, QImage& scratch, qint32 X, qint32 Y, QString& piece, const DotStyle& style,
               GlyphSource& source)
{
    // Cleared before the test for an empty piece, so an empty cell leaves no old glyph in the
    // raster.
    if (scratch.size() != QSize(kScratchSize, kScratchSize) || scratch.format() != QImage::Format_RGB32)
        scratch = makeScratchRaster();
    else
        scratch.fill(Qt::white);
    if (piece.isEmpty())
        return;
    const PiecePlacement p = classifyPiece(piece, style.fontMode);
    if (p.replacement)
        piece = *p.replacement;
    // Uses the piece after replacement, so the face fits the character actually printed.
    const GlyphFace face = chooseFace(style.fontMode, cp932Code(piece));
    source.print(scratch, piece, face, style.bold, p.dx, p.dy);
    plotDots(strip, scratch, X, Y, p.mirrored, style.foreColor);
}

void drawDot16(QImage& strip, QImage& scratch, qint32 X, qint32 Y, QString& piece, const DotStyle& style)
{
    drawDot16(strip, scratch, X, Y, piece, style, GlyphSource::instance());
}

} // namespace velodna
