#pragma once
// The faces the panel is designed with, by their design names, and the
// installed families that stand in for them. Every widget and picture of the
// panel asks here, so a face is swapped in one place.
#include <QFont>
#include <QString>
#include <QStringList>

namespace velodna {

// Design names of the faces the panel and its labels ask for.
inline constexpr char16_t kFaceNumberPlate[] = u"Z_NumC2";     // ticket numbers
inline constexpr char16_t kFacePGothic[] = u"ＭＳ Ｐゴシック"; // no-ticket captions
inline constexpr char16_t kFaceGothic[] = u"ＭＳ ゴシック";    // the panel picture's captions

// Installed families for a design name, best first. Unknown names get the
// proportional gothic's list, so text never falls back to a face without
// Japanese glyphs.
QStringList faceFamilies(const QString& designName);

// A font for a design name at a point size, with the families above as its
// fallback chain.
QFont designFont(const QString& designName, qreal pointSize);

} // namespace velodna
