#pragma once
// The fixed list contents of the options dialog and the option-button groups
// of the option set. Kept free of widgets so the settings file and the tests
// can use them without a dialog.
#include "options/OptionSet.h"
#include "options/SettingDescriptors.h"

#include <QStringList>
#include <array>

namespace velodna {

// "1" .. "last", the entries of the cell and data-column lists.
QStringList countingEntries(int last);

// The twelve ticket-number numbering styles, index 0 first.
QStringList ticketNumberStyleEntries();

// The stop-name font options, index 0 first.
QStringList stopNameFontEntries();

// One group of option buttons: the members, in the order they are listed,
// and the member that is selected when nothing else is.
struct OptionGroup {
    bool* members[4];
    int count;
    int defaultMember; // index into members
};

// Every option-button group of the set, pointing into o.
std::array<OptionGroup, kOptionGroupCount> optionGroups(OptionSet& o);

// Makes each group hold exactly one selected member: the first selected one
// in listing order, or the group's default member when none is selected.
// Values arriving from outside (a damaged settings file) may break the rule,
// and every reader relies on it.
void normalizeOptionGroups(OptionSet& o);

// The longest text a one-line field of the dialog holds.
inline constexpr int kOptionTextMaxLength = 32767;

} // namespace velodna
