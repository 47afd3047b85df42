#pragma once
// The settings file in memory: every field as the file holds it, in file
// order, grouped into its eleven blocks. Values stay in their stored form
// (option buttons -1/0, list indexes unchecked) so a damaged file can be shown
// as it is and refused where a window would refuse the value.
#include "common/PanelCells.h"
#include "options/OptionSet.h"
#include "panel/PanelFields.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <variant>
#include <vector>

namespace velodna {

// Size of a file whose every string is empty.
inline constexpr int kSettingsFixedBytes = 658;
// A string's count is 16 bits; longer texts cannot be stored.
inline constexpr int kSettingsMaxStringBytes = 0xFFFF;

// Blocks 1 to 6: the options dialog. Option buttons are indexed by their
// control index, whatever order the file stores them in.
struct OptionFields {
    // The defaults come from the settings list (options/SettingDescriptors).
    OptionFields();

    std::array<QString, 2> Text2{};
    qint16 Check1 = 0;
    std::array<quint32, 3> Command5{};
    qint16 Combo2 = 0;
    qint16 Check2 = 0;
    std::array<qint16, 8> Option3{};
    std::array<QString, 3> txtSelectPanel{};
    std::array<quint32, 3> Command8{};
    std::array<qint16, 5> Check3{};
    std::array<qint16, 5> Combo4{};
    std::array<quint32, 2> Command9{};
    qint16 Combo3 = 0;
    qint16 Check4 = 0;
    std::array<QString, 11> txtSelectSound{}; // index 2 is never stored
    std::array<qint16, 4> Option2{};
    std::array<qint16, 2> Option6{};
    std::array<qint16, 2> Option7{};
    qint16 Combo1 = 0;
    qint16 chkUseSeiriPrev = 0;
    QString txtSeiriPlgDir;
    std::array<qint16, 3> Option4{};
    QString Label10; // the dialog fills in today's date
    bool operator==(const OptionFields&) const = default;
};

// Block 7: the console. Positions in twips.
struct ConsoleFields {
    qint16 PanelChoice = 0;
    std::array<qint32, 2> HScroll1{1, 0};
    qint16 Check2 = 0;
    qint16 Check4 = 0;
    qint32 Left = 0;
    qint32 Top = 0;
    bool operator==(const ConsoleFields&) const = default;
};

// Block 8: the panel window (panel/PanelFields.h).

// Block 9: the colour dialogs' custom colours.
using CustomColors = std::array<quint32, 17>;

struct SettingsImage {
    OptionFields options;
    ConsoleFields console;
    PanelFields panel;
    CustomColors customColors{};
    qint16 cellCount = kFareCellCount; // read, never used
    std::array<CellSetting, kFareCellCount> cells{};
    bool operator==(const SettingsImage&) const = default;
};

struct SettingsFailure {
    int code = 0;
    QString description;
    QString field = {}; // the field the file fails at
};

// Exactly the fixed layout. A string too long for its 16-bit count is cut at
// the last whole character that fits; callers that must not lose text check
// firstOverlongString first.
QByteArray encodeSettings(const SettingsImage& image);

// Reads the whole layout or fails: a file that ends early, or a string count
// that runs past the end, is refused as a whole (code 62) and nothing of it is
// used. Bytes after the layout are ignored. The cell count is read and
// exactly 70 cells follow whatever it says.
std::variant<SettingsImage, SettingsFailure> decodeSettings(const QByteArray& bytes);

// The name of the first string field longer than a count can say, or an empty
// text when every string fits.
QString firstOverlongString(const SettingsImage& image);

// Conversions between the options as the program holds them and their stored
// form; the stored form's list indexes and check values are not checked here.
OptionFields optionFieldsFrom(const OptionSet& o);

// One field of blocks 1 to 10, for listing and editing by name.
struct SettingsFieldRef {
    int number;   // the field's number in the layout tables (1..70, block 9 and 10 after)
    QString name; // control name, such as "Text2(0)", "Combo4(3)", "frmCtl.Left"
    std::variant<QString*, qint16*, qint32*, quint32*> value;
};

// Every field of blocks 1 to 10 in file order, pointing into image. The cell
// table follows as "Degit(i).Shift", "Degit(i).ZeroMode", "Degit(i).FillZero".
std::vector<SettingsFieldRef> settingsFields(SettingsImage& image);

} // namespace velodna
