// Build step: draws the built-in panel picture once and writes it as a C++
// source of RGB32 pixels, so the program starts with the finished picture
// instead of drawing it (and opening its caption faces) at every start.
//
// Usage: panelart OUTPUT.cpp
// When a caption's face is not installed here the picture would be drawn in
// a stand-in face, so no pixels are written and the program draws the
// picture itself at start-up, in whatever face it finds there.
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <cstdio>

#include "common/QuietStart.h"
#include "panel/ui/PanelArt.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: panelart OUTPUT.cpp\n");
        return 2;
    }
    velodna::installQuietMessageFilter();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    bool facesFound = true;
    const velodna::PanelArtCaptions captions = velodna::panelArtCaptions();
    for (const velodna::PanelArtCaption* c : captions.all())
        if (QFontInfo(c->font).family() != c->font.families().value(0, c->font.family()))
            facesFound = false;

    QImage picture;
    if (facesFound)
        picture = velodna::builtInPanelPicture().convertToFormat(QImage::Format_RGB32);

    QString text;
    QTextStream out(&text);
    out << "// Made by panelart at build time; do not edit.\n"
           "#include \"app/StoredPanelPicture.h\"\n\n"
           "namespace velodna {\n\n"
           "alignas(16) const quint32 kStoredPanelPicture[] = {\n";
    const qsizetype count = picture.isNull() ? 0 : qsizetype(picture.width()) * picture.height();
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            out << "0x" << QString::number(line[x], 16) << (x % 8 == 7 ? ",\n" : ",");
        out << "\n";
    }
    if (count == 0)
        out << "0";
    out << "};\n"
           "const qsizetype kStoredPanelPictureCount = "
        << count << ";\n\n} // namespace velodna\n";
    out.flush();

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "panelart: cannot write %s\n", argv[1]);
        return 1;
    }
    if (count == 0)
        std::fprintf(stderr, "panelart: a caption face is missing; the program will draw its picture at start-up\n");
    return 0;
}
