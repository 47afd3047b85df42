#include "options/OptionLists.h"

namespace velodna {

QStringList countingEntries(int last)
{
    QStringList entries;
    entries.reserve(qMax(last, 0));
    for (int i = 1; i <= last; ++i)
        entries << QString::number(i);
    return entries;
}

QStringList ticketNumberStyleEntries()
{
    struct Style {
        const char16_t* text;
        int number;
    };
    static constexpr Style styles[] = {
        {u"1,2,3...", 70},           {u"0,1,2...", 69},           {u"「なし」、1,2...", 69},
        {u"「なし」、2,3...", 70},   {u"「無券」、1,2...", 69},   {u"「無券」、2,3...", 70},
        {u"「券なし」、1,2...", 69}, {u"「券なし」、2,3...", 70}, {u"「券無し」、1,2...", 69},
        {u"「券無し」、2,3...", 70}, {u"(無地)、1,2...", 69},     {u"(無地)、2,3...", 70},
    };
    QStringList entries;
    for (const Style& s : styles)
        entries << QString::fromUtf16(s.text) + QLatin1Char(' ') + QString::number(s.number);
    entries[0] += QStringLiteral(" （既定の表示）");
    return entries;
}

std::array<OptionGroup, 9> optionGroups(OptionSet& o)
{
    return {{
        {{&o.Option3[kPanelsAutomatic], &o.Option3[kPanelsIndividual]}, 2, 0},
        {{&o.Option3[kPanelPictureOption3[0].builtIn], &o.Option3[kPanelPictureOption3[0].userFile]}, 2, 0},
        {{&o.Option3[kPanelPictureOption3[1].builtIn], &o.Option3[kPanelPictureOption3[1].userFile]}, 2, 0},
        {{&o.Option3[kPanelPictureOption3[2].builtIn], &o.Option3[kPanelPictureOption3[2].userFile]}, 2, 0},
        {{&o.Option2[0], &o.Option2[1]}, 2, 0},
        {{&o.Option2[2], &o.Option2[3]}, 2, 0},
        {{&o.Option6[0], &o.Option6[1]}, 2, 1},
        {{&o.Option7[0], &o.Option7[1]}, 2, 0},
        {{&o.Option4[0], &o.Option4[1], &o.Option4[2]}, 3, 0},
    }};
}

void normalizeOptionGroups(OptionSet& o)
{
    for (const OptionGroup& g : optionGroups(o)) {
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
