#include "options/OptionLists.h"

#include "common/PanelCells.h"

namespace velodna {

QStringList countingEntries(int last)
{
    QStringList entries;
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

void normalizeAsControlsShow(OptionSet& o, const OptionSet& before)
{
    auto check = [](qint16& v) { v = v != 0 ? 1 : 0; };
    auto list = [](qint16& v, qint16 was, int count) {
        if (v < -1 || v >= count)
            v = was;
    };
    auto colour = [](Colour& c) { c &= 0x00FFFFFFu; };
    auto text = [](QString& t) {
        if (t.size() > kOptionTextMaxLength)
            t.truncate(kOptionTextMaxLength);
    };

    for (QString& t : o.Text2)
        text(t);
    check(o.Check1);
    for (Colour& c : o.Command5)
        colour(c);
    list(o.Combo2, before.Combo2, int(ticketNumberStyleEntries().size()));
    check(o.Check2);
    for (QString& t : o.txtSelectPanel)
        text(t);
    for (Colour& c : o.Command8)
        colour(c);
    for (qint16& c : o.Check3)
        check(c);
    for (size_t k = 0; k < o.Combo4.size(); ++k)
        list(o.Combo4[k], before.Combo4[k], k == 4 ? kDataColumnCount : kFareCellCount);
    for (Colour& c : o.Command9)
        colour(c);
    list(o.Combo3, before.Combo3, int(stopNameFontEntries().size()));
    check(o.Check4);
    for (QString& t : o.txtSelectSound)
        text(t);
    list(o.Combo1, before.Combo1, kDataColumnCount);
    check(o.chkUseSeiriPrev);
    text(o.txtSeiriPlgDir);
}

} // namespace velodna
