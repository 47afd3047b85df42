#pragma once
// One character cell of the stop-name strip: a piece of the name is printed
// into a 16 x 16 scratch raster and every pure black pixel of it becomes a
// dot on the strip, two strip pixels apart.
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace velodna {

class GlyphSource;

enum class GlyphFace { Gothic, Mincho };

// How a piece is printed for vertical writing.
struct PiecePlacement {
    std::optional<QString> replacement; // the text to print instead, when it differs
    int dx = 0;
    int dy = 0;
    bool mirrored = false; // reflected about the main diagonal
};

PiecePlacement classifyPiece(const QString& piece, qint16 fontMode);

// The code of the first character in CP932, as the signed 16-bit number the
// face rules compare against: one-byte characters 0..255, two-byte ones
// negative. 0 for an empty text.
qint16 cp932Code(const QString& text);

GlyphFace chooseFace(qint16 fontMode, qint16 code);

struct DotStyle {
    qint16 fontMode = 0;
    bool bold = false;
    QRgb foreColor = qRgb(0xFF, 0xC0, 0x80);
};

inline constexpr int kScratchSize = 16;
inline constexpr int kDotPitch = 2;

// A fresh scratch raster: 16 x 16, white.
QImage makeScratchRaster();

// Sets one strip pixel to foreColor for every pure black pixel of the
// scratch raster, scanning column by column. Pixels that fall outside the
// strip are dropped.
void plotDots(QImage& strip, const QImage& scratch, qint32 X, qint32 Y, bool mirrored, QRgb foreColor);

// The whole cell: clears the scratch raster, classifies the piece (and
// rewrites the caller's "ー" as "丨"), chooses the face, prints and plots.
void drawDot16(QImage& strip, QImage& scratch, qint32 X, qint32 Y, QString& piece, const DotStyle& style,
               GlyphSource& source);
void drawDot16(QImage& strip, QImage& scratch, qint32 X, qint32 Y, QString& piece, const DotStyle& style);

} // namespace velodna
