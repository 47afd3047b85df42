#pragma once
// Every option of the options dialog, once: its name, where the settings file
// holds it, when the restore takes it, the fields it fills, its default and
// the rule its values keep. The file's reader and writer, the restore, the
// normalising of values and the settings tool all walk this list, so a
// setting's range or default is written nowhere else.
#include "options/SettingsImage.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <span>
#include <variant>

namespace velodna {

enum class SettingRule {
    Check,  // 0 or 1
    List,   // an index of the setting's list, or -1 for none
    Group,  // one option button of an exclusive group; stored -1 (selected) or 0
    Text,   // a text, at most the setting's longest length (0: no limit)
    Colour, // 0x00BBGGRR
};

// The lists the dialog fills its drop-down lists with.
enum class SettingList { TicketNumberStyles, FareCells, DataColumns, StopNameFonts };

// Group settings carry their group's number, 0 up to this.
inline constexpr int kOptionGroupCount = 9;

// The option set's field, and the settings file's field, of one setting.
using OptionRef = std::variant<QString*, qint16*, Colour*, bool*>;
using StoredRef = std::variant<QString*, qint16*, quint32*>;

struct SettingDescriptor {
    const char* control; // the dialog control's name, such as "Combo4"
    int index;           // its index in a control array, -1 for a single control
    OptionRef (*inOptions)(OptionSet&);
    StoredRef (*inStored)(OptionFields&);
    int block; // the file's block, 1..6
    int slot;  // the field's number in the file, from 1
    int rank;  // its turn in the restore, from 1
    SettingRule rule;
    // List: the SettingList. Group: the group's number. Text: its longest
    // length. Otherwise unused.
    int detail;
    // In the stored form: a check's or list's value, -1 for a selected
    // option button, a colour. Texts start empty.
    qint64 defaultValue;

    // "Combo4(4)", "Check1".
    QString name() const;
    SettingList list() const { return static_cast<SettingList>(detail); }
};

// In file order.
std::span<const SettingDescriptor> settingDescriptors();

// The setting of that name, or null.
const SettingDescriptor* findSetting(QStringView name);

// What the dialog fills a list with, and how many entries that makes.
QStringList settingListEntries(SettingList list);
int settingListCount(SettingList list);
// The entries of a List setting's control, such as ("Combo4", 4).
QStringList settingListEntries(const char* control, int index = -1);

// Takes stored values into o in restore order, for the settings of blocks
// first..last, and stops at the first value its control would refuse (a list
// index outside its list, a check other than 0 or 1); what came before it
// stays in o. Texts and colours are taken as they are.
std::optional<SettingsFailure> restoreOptions(OptionSet& o, const OptionFields& f, int firstBlock,
                                              int lastBlock);

} // namespace velodna
