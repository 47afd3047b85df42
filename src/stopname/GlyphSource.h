#pragma once
// Where the 16-dot character shapes come from. First choice are the 16-dot
// Japanese bitmap faces (Gothic and Mincho, with their half-width and bold
// companions), read in FreeType's monochrome mode so every pixel is pure
// black or white. Characters those faces lack, or a machine without them,
// fall back to the IPA outline faces rendered at 16 px without smoothing,
// and as a last resort to QPainter with antialiasing off.
#include "stopname/DotGlyph.h"

#include <QImage>
#include <QString>
#include <memory>

namespace velodna {

// The font files in use; an empty path means "not found".
struct GlyphFaceFiles {
    QString gothic, gothicBold, mincho, minchoBold; // two-byte characters, JIS X 0208 indexed
    QString half, halfBold;                         // one-byte characters, JIS X 0201 indexed
    QString outlineGothic, outlineMincho;           // Unicode outline faces

    // Looks the files up through fontconfig's font folders, then the
    // folders the distribution installs them to.
    static GlyphFaceFiles locate();
};

class GlyphSource {
  public:
    explicit GlyphSource(const GlyphFaceFiles& files);
    ~GlyphSource();
    GlyphSource(const GlyphSource&) = delete;
    GlyphSource& operator=(const GlyphSource&) = delete;

    // The program-wide source, on the faces found at first use.
    static GlyphSource& instance();

    // Prints text in black into raster (16 x 16, already cleared) with the
    // top-left of its first character at (dx, dy). One-byte characters
    // advance 8 pixels and two-byte ones 16, as in the code page. What falls
    // outside the raster is lost.
    void print(QImage& raster, const QString& text, GlyphFace face, bool bold, int dx, int dy);

    // Empty when the bitmap faces were all found; otherwise the message to
    // show the user once.
    QString warning() const;

    bool hasBitmapFaces() const;
    bool hasOutlineFaces() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The start-up message about missing faces of the program-wide source; empty
// when all is fine.
QString glyphSourceWarning();

} // namespace velodna
