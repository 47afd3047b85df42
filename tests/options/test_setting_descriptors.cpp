// The settings list against the settings written out by hand: a changed
// range, default, place in the file or turn in the restore fails here, and
// the restore and the defaults are checked to follow the list.
#include "common/FailureCode.h"
#include "options/SettingDescriptors.h"

#include <gtest/gtest.h>

using namespace velodna;

namespace {

using R = SettingRule;

// The option-button groups, numbered as the list numbers them.
enum Group {
    // These values are compared with the detail of a group's descriptor, so their order counts:
    // kPanels is 0 and kDate is 8. A group put in between renumbers those after it.
    kPanels,
    kPanelOff,
    kPanelOn1,
    kPanelOn2,
    kStepSound,
    kAnnounceSound,
    kStepSync,
    kAnnounceSync,
    kDate
};

// One hand-written row for each descriptor. The rows are matched by position, so a setting must be
// added here at the same place as in the list.
struct Expected {
    const char* name;
    // The turn in the restore. It parts from the file order at the sound buttons: Option2(0) is
    // the 39th field but has turn 41, and Option6(0) is the 41st with turn 39.
    int rank;
    SettingRule rule;
    // Check: its highest value. List: its entry count. Text: its longest
    // length (0: no limit). Group: its number. Colour: unused.
    int range;
    // Wide enough for an unsigned colour as well as for -1. On a list -1 means that nothing is
    // selected, as for Combo3. Text rows carry 0, and their real default, an empty string, is
    // checked apart.
    qint64 defaultValue; // as stored: option buttons -1 selected, 0 not
};

// In file order: the row's position is the field's number in the file.
// clang-format off
const Expected kExpected[] = {
        {"Text2(0)", 1, R::Text, 32767, 0},
        {"Text2(1)", 2, R::Text, 32767, 0},
        {"Check1", 3, R::Check, 1, 1},
        {"Command5(0)", 4, R::Colour, 0, 0x00FFFFFF},
        {"Command5(1)", 5, R::Colour, 0, 0x00C0FFC0},
        {"Command5(2)", 6, R::Colour, 0, 0x0080C0FF},
        {"Combo2", 7, R::List, 12, 0},
        {"Check2", 8, R::Check, 1, 0},
        {"Option3(0)", 9, R::Group, kPanels, -1},
        {"Option3(1)", 10, R::Group, kPanels, 0},
        {"Option3(7)", 11, R::Group, kPanelOff, -1},
        {"Option3(6)", 12, R::Group, kPanelOff, 0},
        {"Option3(3)", 13, R::Group, kPanelOn1, -1},
        {"Option3(2)", 14, R::Group, kPanelOn1, 0},
        {"Option3(4)", 15, R::Group, kPanelOn2, -1},
        {"Option3(5)", 16, R::Group, kPanelOn2, 0},
        {"txtSelectPanel(0)", 17, R::Text, 32767, 0},
        {"txtSelectPanel(1)", 18, R::Text, 32767, 0},
        {"txtSelectPanel(2)", 19, R::Text, 32767, 0},
        {"Command8(0)", 20, R::Colour, 0, 0x00808080},
        {"Command8(1)", 21, R::Colour, 0, 0x00969696},
        {"Command8(2)", 22, R::Colour, 0, 0x0072D2F8},
        {"Check3(0)", 23, R::Check, 1, 0},
        {"Combo4(0)", 24, R::List, 70, 0},
        {"Check3(4)", 25, R::Check, 1, 0},
        {"Check3(1)", 26, R::Check, 1, 0},
        {"Combo4(1)", 27, R::List, 70, 0},
        {"Check3(2)", 28, R::Check, 1, 0},
        {"Combo4(2)", 29, R::List, 70, 0},
        {"Check3(3)", 30, R::Check, 1, 0},
        {"Combo4(4)", 31, R::List, 150, 0},
        {"Combo4(3)", 32, R::List, 70, 0},
        {"Command9(0)", 33, R::Colour, 0, 0x00808080},
        {"Command9(1)", 34, R::Colour, 0, 0x0000FFFF},
        {"Combo3", 35, R::List, 5, -1},
        {"Check4", 36, R::Check, 1, 0},
        {"txtSelectSound(0)", 37, R::Text, 32767, 0},
        {"txtSelectSound(1)", 38, R::Text, 32767, 0},
        {"Option2(0)", 41, R::Group, kStepSound, -1},
        {"Option2(1)", 42, R::Group, kStepSound, 0},
        {"Option6(0)", 39, R::Group, kStepSync, 0},
        {"Option6(1)", 40, R::Group, kStepSync, -1},
        {"txtSelectSound(7)", 43, R::Text, 32767, 0},
        {"Combo1", 44, R::List, 150, 0},
        {"txtSelectSound(8)", 45, R::Text, 32767, 0},
        {"txtSelectSound(9)", 46, R::Text, 32767, 0},
        {"txtSelectSound(10)", 47, R::Text, 32767, 0},
        {"Option2(2)", 50, R::Group, kAnnounceSound, -1},
        {"Option2(3)", 51, R::Group, kAnnounceSound, 0},
        {"Option7(0)", 48, R::Group, kAnnounceSync, -1},
        {"Option7(1)", 49, R::Group, kAnnounceSync, 0},
        {"txtSelectSound(3)", 52, R::Text, 32767, 0},
        {"txtSelectSound(4)", 53, R::Text, 32767, 0},
        {"txtSelectSound(5)", 54, R::Text, 32767, 0},
        {"txtSelectSound(6)", 55, R::Text, 32767, 0},
        {"chkUseSeiriPrev", 56, R::Check, 1, 0},
        {"txtSeiriPlgDir", 57, R::Text, 32767, 0},
        {"Option4(0)", 58, R::Group, kDate, -1},
        {"Option4(1)", 59, R::Group, kDate, 0},
        {"Option4(2)", 60, R::Group, kDate, 0},
        {"Label10", 61, R::Text, 0, 0},
};
// clang-format on

TEST(SettingDescriptors, MatchTheSettingsAsWrittenOut)
{
    const auto list = settingDescriptors();
    // The loop indexes both tables with k, so unequal lengths must stop the test first.
    ASSERT_EQ(list.size(), std::size(kExpected));
    for (size_t k = 0; k < list.size(); ++k) {
        const SettingDescriptor& d = list[k];
        const Expected& e = kExpected[k];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(d.name(), QLatin1String(e.name));
        // Slots count from 1 while k counts from 0.
        EXPECT_EQ(d.slot, int(k) + 1);
        EXPECT_EQ(d.rank, e.rank);
        EXPECT_EQ(d.rule, e.rule);
        EXPECT_EQ(d.defaultValue, e.defaultValue);
        switch (e.rule) {
        case R::List:
            // The count and the entries come from two functions. Comparing both with the same
            // number keeps the bound the restore uses and the texts on offer together, 12 for
            // Combo2.
            EXPECT_EQ(settingListCount(d.list()), e.range);
            EXPECT_EQ(settingListEntries(d.list()).size(), e.range);
            break;
        case R::Text:
        case R::Group:
            // The same member is the longest length for a text and the group number for an option
            // button; the rule tells which.
            EXPECT_EQ(d.detail, e.range);
            break;
        case R::Check:
        case R::Colour:
            // A check's limits are tried out by the restore test below, and a colour has no range
            // to compare.
            break;
        }
    }
}

TEST(SettingDescriptors, FreshValuesHoldTheDefaults)
{
    const OptionFields fresh;
    // The defaults exist in two forms, as options and as stored fields. Converting the first must
    // give the second.
    EXPECT_EQ(optionFieldsFrom(OptionSet{}), fresh);
    // inStored hands out pointers for writing, so it needs a copy that is not const.
    OptionFields stored = fresh;
    for (size_t k = 0; k < std::size(kExpected); ++k) {
        const Expected& e = kExpected[k];
        SCOPED_TRACE(e.name);
        // The accessor gives a variant of typed pointers. The visit reads the field in its own
        // type, then widens numbers to qint64, so a qint16 of -1 and a colour such as 0x00FFFFFF
        // compare with the same column.
        std::visit(
            [&e](auto* p) {
                using T = std::remove_pointer_t<decltype(p)>;
                // This has to be decided at compile time, because a QString cannot be converted to
                // qint64 and the other branch would not compile for it.
                if constexpr (std::is_same_v<T, QString>)
                    EXPECT_TRUE(p->isEmpty());
                else
                    EXPECT_EQ(qint64(*p), e.defaultValue);
            },
            settingDescriptors()[k].inStored(stored));
    }
}

// Every check and list takes its highest value and refuses the next one, by
// name, as a damaged file would meet it.
TEST(SettingDescriptors, RestoreKeepsEachRange)
{
    for (size_t k = 0; k < std::size(kExpected); ++k) {
        const Expected& e = kExpected[k];
        // The remaining rules have no number range to step over.
        if (e.rule != R::Check && e.rule != R::List)
            continue;
        SCOPED_TRACE(e.name);
        const SettingDescriptor& d = settingDescriptors()[k];
        // A list of n entries takes -1 to n - 1. For Combo4(4) with 150 entries, -1 and 149 are
        // restored while -2 and 150 are refused. A check takes 0 and 1 only.
        const int highest = e.rule == R::Check ? 1 : e.range - 1;
        const int lowest = e.rule == R::Check ? 0 : -1;
        for (int v : {lowest, highest}) {
            // Starting from defaults each time leaves one field changed, so a refusal can only be
            // about that field.
            OptionFields f;
            *std::get<qint16*>(d.inStored(f)) = qint16(v);
            OptionSet o;
            EXPECT_EQ(restoreOptions(o, f, 1, 6), std::nullopt) << v;
            // Reads the value back through the same descriptor, which shows that its two accessors
            // name the same setting.
            EXPECT_EQ(*std::get<qint16*>(d.inOptions(o)), v);
        }
        for (int v : {lowest - 1, highest + 1}) {
            OptionFields f;
            *std::get<qint16*>(d.inStored(f)) = qint16(v);
            OptionSet o;
            const auto failure = restoreOptions(o, f, 1, 6);
            // The failure is dereferenced below, so a value accepted by mistake must end the test
            // here.
            ASSERT_TRUE(failure.has_value()) << v;
            // The refusal carries a code and a text with the name and the value, for example
            // Combo2 = 12.
            EXPECT_EQ(failure->code, kInvalidPropertyValue);
            EXPECT_EQ(
                failure->description,
                QStringLiteral("プロパティの値が無効です。(%1 = %2)").arg(QLatin1String(e.name)).arg(v));
        }
    }
}

} // namespace
