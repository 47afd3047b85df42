#include "panel/PanelFaces.h"

#include <array>
#include <string_view>

namespace velodna {

namespace {

struct FaceEntry {
    std::u16string_view designName;
    QStringList families;
};

// The number-plate face is a rounded gothic with full-width digits. Every
// list ends with IPAexGothic, drawn like IPAGothic, for any character the
// faces before it lack.
const std::array<FaceEntry, 3>& faceTable()
{
    static const std::array<FaceEntry, 3> table{{
        {kFaceNumberPlate,
         {QStringLiteral("MotoyaLMaru"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic")}},
        {kFacePGothic, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic")}},
        {kFaceGothic, {QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic")}},
    }};
    return table;
}

} // namespace

QStringList faceFamilies(const QString& designName)
{
    for (const FaceEntry& e : faceTable())
        if (QStringView(designName) == QStringView(e.designName))
            return e.families;
    return faceTable()[1].families;
}

QFont designFont(const QString& designName, qreal pointSize)
{
    QFont f;
    f.setFamilies(faceFamilies(designName));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pointSize);
    return f;
}

} // namespace velodna
