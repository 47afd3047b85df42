/*
 * Prints short texts into a small raster as pure black dots, from 16-dot bitmap faces where they
 * are found. locate() finds the font files, the constructor opens them through FreeType, and
 * print() takes the text character by character through CP932, whose byte count decides the face,
 * the code and the advance. A character falls through a chain until something draws it: bold
 * bitmap, regular bitmap, the wanted outline face, the other outline face, then Qt's painter.
 * Drawing loads into the glyph slot of an open FT_Face, so calls on one source must not overlap.
 */
#include "stopname/GlyphSource.h"

#include "reslib/Cp932.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QStringList>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GZIP_H

#include <cstdlib>
#include <list>

namespace velodna {

namespace {

// The distribution's install folders, for a fontconfig that lists none.
const QStringList& wellKnownFontDirs()
{
    static const QStringList dirs = {QStringLiteral("/usr/share/fonts/X11/misc"),
                                     QStringLiteral("/usr/local/share/fonts"),
                                     QStringLiteral("/usr/share/fonts/opentype/ipafont-gothic"),
                                     QStringLiteral("/usr/share/fonts/opentype/ipafont-mincho"),
                                     QStringLiteral("/usr/share/fonts/truetype")};
    return dirs;
}

QStringList fontconfigDirs()
{
    QStringList out;
    if (!FcInit())
        return out;
    FcStrList* list = FcConfigGetFontDirs(FcConfigGetCurrent());
    if (!list)
        return out;
    // The strings belong to the list, so they are copied before FcStrListDone frees it.
    while (FcChar8* s = FcStrListNext(list))
        out << QString::fromLocal8Bit(reinterpret_cast<const char*>(s));
    FcStrListDone(list);
    return out;
}

// Looks directly in each folder without descending; the first match wins, so the order of dirs is
// a priority.
QString findInDirs(const QStringList& dirs, const QString& fileName)
{
    for (const QString& dir : dirs) {
        const QFileInfo fi(QDir(dir), fileName);
        if (fi.isFile() && fi.isReadable())
            return fi.absoluteFilePath();
    }
    return {};
}

// fontconfig knows the outline faces by family; the returned file is checked
// by name because fontconfig substitutes freely when a family is missing.
QString findOutlineFace(const char* family, const QString& fileName, const QStringList& dirs)
{
    QString found;
    if (FcInit()) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
        if (FcFontSet* set = FcFontList(nullptr, pat, os)) {
            for (int i = 0; i < set->nfont && found.isEmpty(); ++i) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
                    const QString path = QString::fromLocal8Bit(reinterpret_cast<const char*>(file));
                    if (QFileInfo(path).fileName() == fileName && QFileInfo(path).isReadable())
                        found = path;
                }
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
    }
    return found.isEmpty() ? findInDirs(dirs, fileName) : found;
}

// CP932 two-byte code to the JIS X 0208 code the bitmap faces are indexed by;
// 0 for codes outside JIS X 0208 rows 0x21..0x7E (user area, IBM extensions).
quint32 sjisToJis(quint8 lead, quint8 trail)
{
    if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)))
        return 0;
    if (trail < 0x40 || trail > 0xFC || trail == 0x7F)
        return 0;
    // A lead byte covers two rows, and this gives the second, used by trail bytes from 0x9F. 0x88
    // 0x9F gives row 0x30 and column 0x21, so 0x3021; 0x82 0x4F falls in the first half, row 0x23
    // and column 0x30, so 0x2330.
    int row = (lead <= 0x9F ? lead - 0x70 : lead - 0xB0) * 2;
    int col;
    if (trail < 0x9F) {
        row -= 1;
        col = trail - 0x1F;
        // 0x7F is not a trail byte, so later ones move down by one: 0x7E gives column 0x5F and
        // 0x80 gives 0x60.
        if (trail >= 0x80)
            col -= 1;
    } else {
        col = trail - 0x7E;
    }
    if (row < 0x21 || row > 0x7E || col < 0x21 || col > 0x7E)
        return 0;
    return static_cast<quint32>(row << 8 | col);
}

// Sets black pixels for the set bits and leaves the others alone, so several glyphs can share a
// raster. Bitmaps that are not 1-bit are ignored.
void blitMono(QImage& raster, const FT_Bitmap& bm, int left, int top, bool smear)
{
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO || !bm.buffer)
        return;
    const QRgb black = qRgb(0, 0, 0);
    for (unsigned r = 0; r < bm.rows; ++r) {
        const unsigned char* row = bm.buffer + static_cast<qptrdiff>(r) * bm.pitch;
        const int y = top + static_cast<int>(r);
        if (y < 0 || y >= raster.height())
            continue;
        for (unsigned c = 0; c < bm.width; ++c) {
            // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1.
            if (!((row[c >> 3] >> (7 - (c & 7))) & 1))
                continue;
            // Smearing also sets the pixel to the right, which thickens upright strokes by one
            // dot.
            for (int s = 0; s <= (smear ? 1 : 0); ++s) {
                const int x = left + static_cast<int>(c) + s;
                if (x >= 0 && x < raster.width())
                    raster.setPixel(x, y, black);
            }
        }
    }
}

void* ftAlloc(FT_Memory, long size)
{
    return std::malloc(static_cast<size_t>(size));
}
void ftFree(FT_Memory, void* block)
{
    std::free(block);
}
void* ftRealloc(FT_Memory, long, long newSize, void* block)
{
    return std::realloc(block, static_cast<size_t>(newSize));
}

// FreeType reads a compressed face through a stream that inflates from the
// start on every backward seek, which made each glyph cost most of a
// millisecond; the faces are unpacked into memory once instead.
QByteArray readFaceFile(const QString& path)
{
    QFile f(path);
    // The 16-dot faces are a few hundred kilobytes; anything far larger is
    // not one of them.
    constexpr qint64 kMaxFile = 16 << 20;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFile)
        return {};
    const QByteArray raw = f.readAll();
    if (!path.endsWith(QLatin1String(".gz")))
        return raw;
    // A gzip file has at least a 10-byte header and an 8-byte trailer, and starts with these two
    // bytes.
    if (raw.size() < 18 || static_cast<quint8>(raw[0]) != 0x1F || static_cast<quint8>(raw[1]) != 0x8B)
        return {};
    const auto b = [&](qsizetype i) {
        return static_cast<quint32>(static_cast<quint8>(raw[raw.size() - 4 + i]));
    };
    // Little-endian: the bytes 00 00 08 00 mean 524288. The value comes from the file, so it is
    // limited before it sizes the buffer.
    const quint32 size = b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24; // the trailer's length
    if (size == 0 || size > static_cast<quint32>(kMaxFile))
        return {};
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    FT_MemoryRec_ memory{nullptr, ftAlloc, ftFree, ftRealloc};
    // Holds the buffer's capacity going in and the number of bytes written coming out.
    FT_ULong outLen = size;
    if (FT_Gzip_Uncompress(&memory, reinterpret_cast<FT_Byte*>(out.data()), &outLen,
                           reinterpret_cast<const FT_Byte*>(raw.constData()),
                           static_cast<FT_ULong>(raw.size())) != 0)
        return {};
    out.truncate(static_cast<qsizetype>(outLen));
    return out;
}

} // namespace

GlyphFaceFiles GlyphFaceFiles::locate()
{
    // The folders from fontconfig come first and so win over the fixed ones. A face not found
    // leaves an empty path, which opens as null.
    QStringList dirs = fontconfigDirs();
    dirs << wellKnownFontDirs();
    dirs.removeDuplicates();
    GlyphFaceFiles f;
    f.gothic = findInDirs(dirs, QStringLiteral("shnmk16.pcf.gz"));
    f.gothicBold = findInDirs(dirs, QStringLiteral("shnmk16b.pcf.gz"));
    f.mincho = findInDirs(dirs, QStringLiteral("shnmk16min.pcf.gz"));
    f.minchoBold = findInDirs(dirs, QStringLiteral("shnmk16minb.pcf.gz"));
    f.half = findInDirs(dirs, QStringLiteral("shnm8x16r.pcf.gz"));
    f.halfBold = findInDirs(dirs, QStringLiteral("shnm8x16rb.pcf.gz"));
    f.outlineGothic = findOutlineFace("IPAGothic", QStringLiteral("ipag.ttf"), dirs);
    f.outlineMincho = findOutlineFace("IPAMincho", QStringLiteral("ipam.ttf"), dirs);
    return f;
}

struct GlyphSource::Impl {
    // Null when FreeType could not start; the open functions then return null and print() is left
    // with paintFallback().
    FT_Library lib = nullptr;
    // Indexed by GlyphFace; "bold" faces are null where the bold file is
    // missing and the regular one is smeared instead.
    FT_Face kanji[2] = {nullptr, nullptr};
    FT_Face kanjiBold[2] = {nullptr, nullptr};
    FT_Face half = nullptr;
    FT_Face halfBold = nullptr;
    FT_Face outline[2] = {nullptr, nullptr};
    QString warning;
    std::list<QByteArray> faceData; // the unpacked faces, alive as long as their FT_Face

    FT_Face openBitmap(const QString& path)
    {
        if (!lib || path.isEmpty())
            return nullptr;
        FT_Face face = nullptr;
        QByteArray data = readFaceFile(path);
        if (!data.isEmpty()) {
            faceData.push_back(std::move(data));
            // FreeType does not copy this memory, so the face must read from the stored array and
            // not from a local one.
            const QByteArray& kept = faceData.back();
            if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(kept.constData()),
                                   static_cast<FT_Long>(kept.size()), 0, &face) != 0)
                face = nullptr;
        }
        // A face FreeType can only read through its own stream still works, slowly.
        if (!face && FT_New_Face(lib, QFile::encodeName(path).constData(), 0, &face) != 0)
            return nullptr;
        // The JIS-encoded faces expose one charmap without a Unicode tag.
        if (face->num_fixed_sizes < 1 || face->num_charmaps < 1 ||
            FT_Set_Charmap(face, face->charmaps[0]) != 0 || FT_Select_Size(face, 0) != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        return face;
    }

    FT_Face openOutline(const QString& path)
    {
        if (!lib || path.isEmpty())
            return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(lib, QFile::encodeName(path).constData(), 0, &face) != 0)
            return nullptr;
        // The outline faces are looked up by Unicode value, whereas the bitmap faces take JIS or
        // one-byte codes. A width of 0 means the same as the height, 16.
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 || FT_Set_Pixel_Sizes(face, 0, 16) != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        return face;
    }

    // Draws one glyph of face at pen position; false when the face has none.
    static bool drawGlyph(FT_Face face, quint32 code, QImage& raster, int penX, int topY, bool smear)
    {
        if (!face)
            return false;
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // Index 0 is the missing-glyph box; false lets the caller try the next face instead of
        // drawing it.
        if (index == 0)
            return false;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            return false;
        FT_GlyphSlot g = face->glyph;
        if (g->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(g, FT_RENDER_MODE_MONO) != 0)
            return false;
        // The 16-dot faces and IPA at 16 px both put the baseline 14 pixels
        // below the top of the cell.
        const int ascender = face->size ? static_cast<int>(face->size->metrics.ascender >> 6) : 14;
        // The ascender above is in 1/64 pixels, so 896 becomes 14; a taller one is held at 14 so
        // the glyph does not sink in the cell.
        const int baseline = qBound(0, ascender, 14);
        // bitmap_top counts upward from the baseline: with a baseline of 14 and a top of 12 the
        // bitmap starts 2 rows below topY.
        blitMono(raster, g->bitmap, penX + g->bitmap_left, topY + baseline - g->bitmap_top, smear);
        // A blank glyph such as a space counts as drawn, so no other face is tried for it.
        return true;
    }

    void paintFallback(QImage& raster, const QString& ch, GlyphFace face, bool bold, int penX, int topY)
    {
        if (!QGuiApplication::instance())
            return; // QPainter text needs the application's font database
        // Painted apart and copied by black pixels, so glyphs already in raster stay as they are.
        QImage tmp(raster.size(), QImage::Format_RGB32);
        tmp.fill(Qt::white);
        QFont font(face == GlyphFace::Gothic ? QStringLiteral("Monospace") : QStringLiteral("Serif"));
        font.setPixelSize(16);
        font.setBold(bold);
        font.setStyleStrategy(QFont::NoAntialias);
        {
            // The painter must be finished before tmp is read, hence the inner block.
            QPainter p(&tmp);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(penX, topY + QFontMetrics(font).ascent(), ch);
        }
        const QRgb black = qRgb(0, 0, 0);
        for (int y = 0; y < tmp.height(); ++y)
            for (int x = 0; x < tmp.width(); ++x)
                if (tmp.pixel(x, y) == black)
                    raster.setPixel(x, y, black);
    }
};

GlyphSource::GlyphSource(const GlyphFaceFiles& files) : d(std::make_unique<Impl>())
{
    if (FT_Init_FreeType(&d->lib) != 0)
        d->lib = nullptr;
    const int g = static_cast<int>(GlyphFace::Gothic);
    const int m = static_cast<int>(GlyphFace::Mincho);
    d->kanji[g] = d->openBitmap(files.gothic);
    d->kanji[m] = d->openBitmap(files.mincho);
    d->kanjiBold[g] = d->openBitmap(files.gothicBold);
    d->kanjiBold[m] = d->openBitmap(files.minchoBold);
    d->half = d->openBitmap(files.half);
    d->halfBold = d->openBitmap(files.halfBold);
    d->outline[g] = d->openOutline(files.outlineGothic);
    d->outline[m] = d->openOutline(files.outlineMincho);

    // Missing bold files give no warning, as the regular faces are smeared for them.
    if (!hasBitmapFaces()) {
        d->warning =
            hasOutlineFaces()
                ? QStringLiteral(u"停留所名表示用の16ドットフォント（xfonts-shinonome）が見つかりません。"
                                 u"\nIPAフォントで代用します。")
                : QStringLiteral(
                      u"停留所名表示用のフォント（xfonts-shinonome、IPAフォント）が見つかりません。"
                      u"\nシステムのフォントで代用します。");
    }
}

GlyphSource::~GlyphSource()
{
    // Faces go before the library that owns them, and both before Impl releases faceData, which
    // the faces read from.
    for (FT_Face f : {d->kanji[0], d->kanji[1], d->kanjiBold[0], d->kanjiBold[1], d->half, d->halfBold,
                      d->outline[0], d->outline[1]})
        if (f)
            FT_Done_Face(f);
    if (d->lib)
        FT_Done_FreeType(d->lib);
}

GlyphSource& GlyphSource::instance()
{
    // Built on first use and kept to the end of the program, so fonts installed meanwhile are not
    // noticed.
    static GlyphSource source(GlyphFaceFiles::locate());
    return source;
}

bool GlyphSource::hasBitmapFaces() const
{
    return d->kanji[0] && d->kanji[1] && d->half;
}

bool GlyphSource::hasOutlineFaces() const
{
    return d->outline[0] && d->outline[1];
}

QString GlyphSource::warning() const
{
    return d->warning;
}

void GlyphSource::print(QImage& raster, const QString& text, GlyphFace face, bool bold, int dx, int dy)
{
    if (raster.isNull() || text.isEmpty())
        return;
    const int fi = static_cast<int>(face);
    int pen = dx;
    for (qsizetype i = 0; i < text.size() && pen < raster.width(); ++i) {
        qsizetype len = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            len = 2;
        const QString ch = text.mid(i, len);
        i += len - 1;
        // Characters the code page lacks become "？" here, so what is drawn
        // matches the byte count the layout was made from.
        const QByteArray bytes = toCp932(ch);
        if (bytes.isEmpty())
            continue;
        const bool twoByte = bytes.size() >= 2;
        const QString shown = fromCp932(bytes);
        // Taken from the text after the round trip, so the outline faces draw the substituted
        // character too; 0 skips them.
        const uint ucs = shown.isEmpty() ? 0u : shown.toUcs4().value(0);

        bool done = false;
        if (twoByte) {
            const quint32 jis = sjisToJis(static_cast<quint8>(bytes.at(0)), static_cast<quint8>(bytes.at(1)));
            if (jis) {
                FT_Face b = bold ? d->kanjiBold[fi] : nullptr;
                // Without a bold face or glyph the regular one is drawn and smeared; a real bold
                // glyph is not smeared.
                done = Impl::drawGlyph(b, jis, raster, pen, dy, false) ||
                       Impl::drawGlyph(d->kanji[fi], jis, raster, pen, dy, bold);
            }
        } else {
            // Half-width Mincho is the same drawing as Gothic in this family.
            const quint32 code = static_cast<quint8>(bytes.at(0));
            FT_Face b = bold ? d->halfBold : nullptr;
            done = Impl::drawGlyph(b, code, raster, pen, dy, false) ||
                   Impl::drawGlyph(d->half, code, raster, pen, dy, bold);
        }
        // The wanted style comes first, then the other outline face: the wrong style is preferred
        // to a system font.
        if (!done && ucs)
            done = Impl::drawGlyph(d->outline[fi], ucs, raster, pen, dy, bold) ||
                   Impl::drawGlyph(d->outline[1 - fi], ucs, raster, pen, dy, bold);
        if (!done && !shown.isEmpty())
            d->paintFallback(raster, shown, face, bold, pen, dy);
        // The advance follows the byte count and not the glyph's width, so two one-byte characters
        // share a 16-dot cell at 0 and 8.
        pen += twoByte ? 16 : 8;
    }
}

// The first call builds the shared source and so searches for the fonts; the text is empty when
// the regular bitmap faces were opened.
QString glyphSourceWarning()
{
    return GlyphSource::instance().warning();
}

} // namespace velodna
