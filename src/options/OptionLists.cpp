/*
 * Builds the texts of the fixed lists and gathers an option set's buttons into groups. The groups
 * are not kept anywhere: each call walks the settings list again and returns pointers into the
 * caller's set, which must outlive them. Normalising writes its result through those pointers.
 */
#include "options/OptionLists.h"

#include "common/PanelCells.h"
#include "options/SettingDescriptors.h"

namespace velodna {

QStringList countingEntries(int last)
{
    QStringList entries;
    // The clamp covers a negative last, for which the loop adds nothing either.
    entries.reserve(qMax(last, 0));
    for (int i = 1; i <= last; ++i)
        entries << QString::number(i);
    return entries;
}

QStringList stopNameFontEntries()
{
    return {QStringLiteral("ゴシック体"), QStringLiteral("明朝体"),
            QStringLiteral("漢字はゴシック、それ以外は明朝"),
            QStringLiteral("漢字は明朝、それ以外はゴシック"),
            QStringLiteral("英数字はゴシック、それ以外は明朝")};
}

QStringList ticketNumberStyleEntries()
{
    // The number is where a style ends after kFareCellCount entries: with 10, "0,1,2..." ends at
    // 9, and a text followed by 2,3... ends at 10.
    struct Style {
        const char16_t* text;
        int number;
    };
    static constexpr Style styles[] = {
        {u"1,2,3...", kFareCellCount},
        {u"0,1,2...", kFareCellCount - 1},
        {u"「なし」、1,2...", kFareCellCount - 1},
        {u"「なし」、2,3...", kFareCellCount},
        {u"「無券」、1,2...", kFareCellCount - 1},
        {u"「無券」、2,3...", kFareCellCount},
        {u"「券なし」、1,2...", kFareCellCount - 1},
        {u"「券なし」、2,3...", kFareCellCount},
        {u"「券無し」、1,2...", kFareCellCount - 1},
        {u"「券無し」、2,3...", kFareCellCount},
        {u"(無地)、1,2...", kFareCellCount - 1},
        {u"(無地)、2,3...", kFareCellCount},
    };
    QStringList entries;
    for (const Style& s : styles)
        entries << QString::fromUtf16(s.text) + QLatin1Char(' ') + QString::number(s.number);
    entries[0] += QStringLiteral(" （既定の表示）");
    return entries;
}

std::array<OptionGroup, kOptionGroupCount> optionGroups(OptionSet& o)
{
    std::array<OptionGroup, kOptionGroupCount> groups{};
    for (const SettingDescriptor& d : settingDescriptors()) {
        if (d.rule != SettingRule::Group)
            continue;
        OptionGroup& g = groups.at(size_t(d.detail));
        // Taken before the count grows, so it is the index of the member added next.
        if (d.defaultValue != 0)
            g.defaultMember = g.count;
        g.members[g.count++] = std::get<bool*>(d.inOptions(o));
    }
    return groups;
}

void normalizeOptionGroups(OptionSet& o)
{
    for (const OptionGroup& g : optionGroups(o)) {
        // In the Option6 pair the default is index 1: with neither set, Option6(1) is chosen, and
        // with both set, Option6(0).
        int chosen = g.defaultMember;
        for (int i = 0; i < g.count; ++i) {
            if (*g.members[i]) {
                chosen = i;
                break;
            }
        }
        for (int i = 0; i < g.count; ++i)
            *g.members[i] = (i == chosen);
    }
}

} // namespace velodna
