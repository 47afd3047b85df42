/*
 * Holds the table of option settings and the operations that run on it. Each row carries two
 * accessors, one into OptionSet and one into OptionFields, so defaults and restoring are loops
 * over rows instead of code for each option. The list lengths that bound a restored index come
 * from the same functions that supply the list entries. Row order is file order, while the rank
 * column gives the restore order; compile-time checks cover both.
 */
#include "options/SettingDescriptors.h"

#include "common/FailureCode.h"
#include "common/PanelCells.h"
#include "options/OptionLists.h"

#include <array>
#include <type_traits>

namespace velodna {

namespace {

// The field itself for a single control, its element for a control array.
template <class T> auto* element(T& field, int index)
{
    // The branch not taken is discarded at compile time, so a number is not subscripted. A single
    // control passes -1 as its index, which is ignored here.
    if constexpr (std::is_same_v<T, QString> || std::is_arithmetic_v<T>)
        return &field;
    else
        return &field[size_t(index)];
}

// The member is named once, so the setting's name, its option field and its
// stored field cannot drift apart.
#define VD_SETTING(member, i)                                                                                \
#member, i,                                                                                              \
        [](OptionSet &                                                                                       \
           o) -> OptionRef { return element(o.member, i); },                                                 \
                                                          [](OptionFields & f)                               \
                                                               -> StoredRef { return element(f.member, i); }

using R = SettingRule;
constexpr int kLine = kOptionTextMaxLength; // a one-line field
constexpr int kCaption = 0;                 // a caption the user cannot edit
constexpr int kStyles = int(SettingList::TicketNumberStyles);
constexpr int kCells = int(SettingList::FareCells);
constexpr int kColumns = int(SettingList::DataColumns);
constexpr int kFonts = int(SettingList::StopNameFonts);

// Option-button groups: the page's choice of panel pictures, then one pair per
// backlight state (OFF, ON1, ON2), the two sound moments, the two sound
// timings and the ticket date. A group lists its members in file order.
enum Group {
    // The values serve as indexes into the array optionGroups() returns. A group there has room
    // for four members; the date group, with three, is the largest.
    kPanels,
    kPanelOff,
    kPanelOn1,
    kPanelOn2,
    kStepSound,
    kAnnounceSound,
    kStepSync,
    kAnnounceSync,
    kDate,
};
// kDate has to stay last, because the number of groups is checked through it.
static_assert(kDate + 1 == kOptionGroupCount);

// clang-format off
constexpr std::array<SettingDescriptor, 61> kSettings{{
    // Block 1: folders.
    {VD_SETTING(Text2, 0),           1,  1,  1, R::Text,   kLine, 0},
    {VD_SETTING(Text2, 1),           1,  2,  2, R::Text,   kLine, 0},
    // Block 2: panel pictures and ticket-number labels.
    {VD_SETTING(Check1, -1),         2,  3,  3, R::Check,  0, 1},
    {VD_SETTING(Command5, 0),        2,  4,  4, R::Colour, 0, 0x00FFFFFF},
    {VD_SETTING(Command5, 1),        2,  5,  5, R::Colour, 0, 0x00C0FFC0},
    {VD_SETTING(Command5, 2),        2,  6,  6, R::Colour, 0, 0x0080C0FF},
    {VD_SETTING(Combo2, -1),         2,  7,  7, R::List,   kStyles, 0},
    {VD_SETTING(Check2, -1),         2,  8,  8, R::Check,  0, 0},
    {VD_SETTING(Option3, 0),         2,  9,  9, R::Group,  kPanels, -1},
    {VD_SETTING(Option3, 1),         2, 10, 10, R::Group,  kPanels, 0},
    {VD_SETTING(Option3, 7),         2, 11, 11, R::Group,  kPanelOff, -1},
    {VD_SETTING(Option3, 6),         2, 12, 12, R::Group,  kPanelOff, 0},
    {VD_SETTING(Option3, 3),         2, 13, 13, R::Group,  kPanelOn1, -1},
    {VD_SETTING(Option3, 2),         2, 14, 14, R::Group,  kPanelOn1, 0},
    {VD_SETTING(Option3, 4),         2, 15, 15, R::Group,  kPanelOn2, -1},
    {VD_SETTING(Option3, 5),         2, 16, 16, R::Group,  kPanelOn2, 0},
    {VD_SETTING(txtSelectPanel, 0),  2, 17, 17, R::Text,   kLine, 0},
    {VD_SETTING(txtSelectPanel, 1),  2, 18, 18, R::Text,   kLine, 0},
    {VD_SETTING(txtSelectPanel, 2),  2, 19, 19, R::Text,   kLine, 0},
    // Block 3: digit cells and information digits.
    {VD_SETTING(Command8, 0),        3, 20, 20, R::Colour, 0, 0x00808080},
    {VD_SETTING(Command8, 1),        3, 21, 21, R::Colour, 0, 0x00969696},
    {VD_SETTING(Command8, 2),        3, 22, 22, R::Colour, 0, 0x0072D2F8},
    {VD_SETTING(Check3, 0),          3, 23, 23, R::Check,  0, 0},
    {VD_SETTING(Combo4, 0),          3, 24, 24, R::List,   kCells, 0},
    {VD_SETTING(Check3, 4),          3, 25, 25, R::Check,  0, 0},
    {VD_SETTING(Check3, 1),          3, 26, 26, R::Check,  0, 0},
    {VD_SETTING(Combo4, 1),          3, 27, 27, R::List,   kCells, 0},
    {VD_SETTING(Check3, 2),          3, 28, 28, R::Check,  0, 0},
    {VD_SETTING(Combo4, 2),          3, 29, 29, R::List,   kCells, 0},
    {VD_SETTING(Check3, 3),          3, 30, 30, R::Check,  0, 0},
    {VD_SETTING(Combo4, 4),          3, 31, 31, R::List,   kColumns, 0},
    {VD_SETTING(Combo4, 3),          3, 32, 32, R::List,   kCells, 0},
    // Block 4: stop-name display.
    {VD_SETTING(Command9, 0),        4, 33, 33, R::Colour, 0, 0x00808080},
    {VD_SETTING(Command9, 1),        4, 34, 34, R::Colour, 0, 0x0000FFFF},
    {VD_SETTING(Combo3, -1),         4, 35, 35, R::List,   kFonts, -1},
    {VD_SETTING(Check4, -1),         4, 36, 36, R::Check,  0, 0},
    // Block 5: sounds. The restore takes each timing group before the sound
    // moments it belongs to.
    {VD_SETTING(txtSelectSound, 0),  5, 37, 37, R::Text,   kLine, 0},
    {VD_SETTING(txtSelectSound, 1),  5, 38, 38, R::Text,   kLine, 0},
    {VD_SETTING(Option2, 0),         5, 39, 41, R::Group,  kStepSound, -1},
    {VD_SETTING(Option2, 1),         5, 40, 42, R::Group,  kStepSound, 0},
    {VD_SETTING(Option6, 0),         5, 41, 39, R::Group,  kStepSync, 0},
    {VD_SETTING(Option6, 1),         5, 42, 40, R::Group,  kStepSync, -1},
    {VD_SETTING(txtSelectSound, 7),  5, 43, 43, R::Text,   kLine, 0},
    {VD_SETTING(Combo1, -1),         5, 44, 44, R::List,   kColumns, 0},
    {VD_SETTING(txtSelectSound, 8),  5, 45, 45, R::Text,   kLine, 0},
    {VD_SETTING(txtSelectSound, 9),  5, 46, 46, R::Text,   kLine, 0},
    {VD_SETTING(txtSelectSound, 10), 5, 47, 47, R::Text,   kLine, 0},
    {VD_SETTING(Option2, 2),         5, 48, 50, R::Group,  kAnnounceSound, -1},
    {VD_SETTING(Option2, 3),         5, 49, 51, R::Group,  kAnnounceSound, 0},
    {VD_SETTING(Option7, 0),         5, 50, 48, R::Group,  kAnnounceSync, -1},
    {VD_SETTING(Option7, 1),         5, 51, 49, R::Group,  kAnnounceSync, 0},
    {VD_SETTING(txtSelectSound, 3),  5, 52, 52, R::Text,   kLine, 0},
    {VD_SETTING(txtSelectSound, 4),  5, 53, 53, R::Text,   kLine, 0},
    {VD_SETTING(txtSelectSound, 5),  5, 54, 54, R::Text,   kLine, 0},
    {VD_SETTING(txtSelectSound, 6),  5, 55, 55, R::Text,   kLine, 0},
    // Block 6: ticket preview.
    {VD_SETTING(chkUseSeiriPrev, -1), 6, 56, 56, R::Check, 0, 0},
    {VD_SETTING(txtSeiriPlgDir, -1), 6, 57, 57, R::Text,   kLine, 0},
    {VD_SETTING(Option4, 0),         6, 58, 58, R::Group,  kDate, -1},
    {VD_SETTING(Option4, 1),         6, 59, 59, R::Group,  kDate, 0},
    {VD_SETTING(Option4, 2),         6, 60, 60, R::Group,  kDate, 0},
    {VD_SETTING(Label10, -1),        6, 61, 61, R::Text,   kCaption, 0},
}};
// clang-format on
#undef VD_SETTING

// The list is in file order, and every setting has its own turn in the
// restore; the reader, the writer and the restore rely on both.
constexpr bool wellFormed()
{
    // One element more than there are settings, so a rank from 1 to 61 is its own index; element 0
    // stays unused.
    std::array<bool, kSettings.size() + 1> rankSeen{};
    for (size_t k = 0; k < kSettings.size(); ++k) {
        const SettingDescriptor& d = kSettings[k];
        // The range test stands before the lookup in rankSeen, so the index is known to be valid.
        // With 61 rows, 61 different ranks between 1 and 61 leave no turn empty, which
        // restoreOrder() needs to fill each of its elements.
        if (d.slot != int(k) + 1 || d.rank < 1 || d.rank > int(kSettings.size()) || rankSeen[size_t(d.rank)])
            return false;
        if (k > 0 && d.block < kSettings[k - 1].block)
            return false;
        // optionGroups() uses this number as an array index and would throw on a wrong one at run
        // time.
        if (d.rule == SettingRule::Group && (d.detail < 0 || d.detail >= kOptionGroupCount))
            return false;
        rankSeen[size_t(d.rank)] = true;
    }
    return true;
}
static_assert(wellFormed());

// Indexes into kSettings in restore order.
const std::array<size_t, kSettings.size()>& restoreOrder()
{
    // Inverts the rank column once, on the first call. Option6(0) is row 40 counted from 0 and has
    // rank 39, so o[38] is 40; Option2(0), row 38 with rank 41, lands in o[40].
    static const auto order = [] {
        std::array<size_t, kSettings.size()> o{};
        for (size_t k = 0; k < kSettings.size(); ++k)
            o[size_t(kSettings[k].rank - 1)] = k;
        return o;
    }();
    return order;
}

// Works for both structs because the type of the field decides the conversion. The default -1 of
// Option3(0) becomes true in the bool of OptionSet and stays -1 in the qint16 of OptionFields.
// Texts ignore defaultValue and are emptied.
void setDefault(const SettingDescriptor& d, OptionRef field)
{
    std::visit(
        [&d](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, QString>)
                p->clear();
            else if constexpr (std::is_same_v<T, bool>)
                *p = d.defaultValue != 0;
            else
                *p = static_cast<T>(d.defaultValue);
        },
        field);
}

} // namespace

OptionSet::OptionSet()
{
    // Runs after the initialisers in the struct. A field with no row, such as txtSelectSound[2],
    // keeps the value it got there.
    for (const SettingDescriptor& d : kSettings)
        setDefault(d, d.inOptions(*this));
}

OptionFields::OptionFields()
{
    // Passing p on wraps the stored pointer in an OptionRef. For colours this compiles only
    // because Colour and quint32 are the same type; a Colour class of its own would need another
    // path here.
    for (const SettingDescriptor& d : kSettings)
        std::visit([&d](auto* p) { setDefault(d, p); }, d.inStored(*this));
}

QString SettingDescriptor::name() const
{
    if (index < 0)
        return QLatin1String(control);
    return QStringLiteral("%1(%2)").arg(QLatin1String(control)).arg(index);
}

std::span<const SettingDescriptor> settingDescriptors()
{
    return kSettings;
}

const SettingDescriptor* findSetting(QStringView name)
{
    // Formats each name until one matches. The index is part of the name: "combo4(4)" finds its
    // setting, while "Combo4" alone finds none, since that control exists only as an array.
    for (const SettingDescriptor& d : kSettings)
        if (d.name().compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QStringList settingListEntries(SettingList list)
{
    switch (list) {
    case SettingList::TicketNumberStyles:
        return ticketNumberStyleEntries();
    case SettingList::FareCells:
        // Entries count from 1 but stored indexes from 0, so index 0 is the entry "1".
        return countingEntries(kFareCellCount);
    case SettingList::DataColumns:
        return countingEntries(kDataColumnCount);
    case SettingList::StopNameFonts:
        return stopNameFontEntries();
    }
    return {};
}

int settingListCount(SettingList list)
{
    // Counted once and kept, so checking a value does not build the texts again. The size 4 and
    // the cast from l need the enumerators of SettingList to run from 0 to 3; another list needs a
    // larger array.
    static const std::array<int, 4> counts = [] {
        std::array<int, 4> c{};
        for (int l = 0; l < int(c.size()); ++l)
            c[size_t(l)] = int(settingListEntries(SettingList(l)).size());
        return c;
    }();
    return counts[size_t(list)];
}

QStringList settingListEntries(const char* control, int index)
{
    // The index matters as much as the name: ("Combo4", 3) gives the fare cells and ("Combo4", 4)
    // the data columns. A control that is not a List setting gives an empty list.
    for (const SettingDescriptor& d : kSettings)
        if (d.rule == SettingRule::List && d.index == index && qstrcmp(d.control, control) == 0)
            return settingListEntries(d.list());
    return {};
}

std::optional<SettingsFailure> restoreOptions(OptionSet& o, const OptionFields& f, int firstBlock,
                                              int lastBlock)
{
    // The stored fields are only read; the accessors want a mutable set.
    OptionFields& stored = const_cast<OptionFields&>(f);
    // Turn and file position differ only in block 5: Option6 is taken before Option2(0) and
    // Option2(1), and Option7 before Option2(2) and Option2(3).
    for (size_t k : restoreOrder()) {
        const SettingDescriptor& d = kSettings[k];
        if (d.block < firstBlock || d.block > lastBlock)
            continue;
        // The rule and the member type of a row must agree, because std::get below throws when the
        // variant holds another pointer type.
        const OptionRef into = d.inOptions(o);
        const StoredRef from = d.inStored(stored);
        switch (d.rule) {
        case SettingRule::Check:
        case SettingRule::List: {
            const qint16 v = *std::get<qint16*>(from);
            // A list allows -1 for no choice, a check does not. The five stop-name fonts allow -1
            // to 4, so Combo3 = 5 is refused.
            const int lo = d.rule == SettingRule::Check ? 0 : -1;
            const int hi = d.rule == SettingRule::Check ? 1 : settingListCount(d.list()) - 1;
            if (v < lo || v > hi)
                return SettingsFailure{
                    kInvalidPropertyValue,
                    QStringLiteral("プロパティの値が無効です。(%1 = %2)").arg(d.name()).arg(v), d.name()};
            *std::get<qint16*>(into) = v;
            break;
        }
        // Any value but 0 selects the button, and nothing here makes a group exclusive;
        // normalizeOptionGroups() does that.
        case SettingRule::Group:
            *std::get<bool*>(into) = *std::get<qint16*>(from) != 0;
            break;
        case SettingRule::Text:
            *std::get<QString*>(into) = *std::get<QString*>(from);
            break;
        case SettingRule::Colour:
            *std::get<Colour*>(into) = *std::get<quint32*>(from);
            break;
        }
    }
    return std::nullopt;
}

} // namespace velodna
