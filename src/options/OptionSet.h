#pragma once
// The option values, one field per control of the options dialog and named
// after it. The dialog's controls are bound to these fields; every other part
// of the program reads them at the moment of use.
#include "common/Colour.h"

#include <QString>
#include <QtGlobal>
#include <array>

namespace velodna {

struct OptionSet {
    // The defaults come from the settings list (options/SettingDescriptors).
    OptionSet();

    // Page 0: folders.
    std::array<QString, 2> Text2{}; // fare files, announcement files

    // Page 1: panel pictures and ticket-number labels.
    qint16 Check1 = 0; // labels shown
    std::array<Colour, 3> Command5{};
    qint16 Combo2 = 0; // numbering style
    qint16 Check2 = 0; // leading zero
    // Option3: 0/1 group A, then one {built-in, user file} pair per backlight
    // state (kPanelPictureOption3 below).
    std::array<bool, 8> Option3{};
    std::array<QString, 3> txtSelectPanel{};

    // Page 2: digit cells and information digits.
    std::array<Colour, 3> Command8{};
    std::array<qint16, 5> Check3{};
    std::array<qint16, 5> Combo4{}; // 0..3: cell index, 4: data column index

    // Page 3: stop-name display.
    std::array<Colour, 2> Command9{};
    qint16 Combo3 = 0; // font option, -1 none
    qint16 Check4 = 0; // bold

    // Page 4: sounds. Index 2 exists only to keep the numbering; it is unused.
    std::array<QString, 11> txtSelectSound{};
    std::array<bool, 4> Option2{}; // 0/1 stepping, 2/3 before announcement
    std::array<bool, 2> Option6{}; // stepping sound sync / async
    std::array<bool, 2> Option7{}; // before-announcement sound sync / async
    qint16 Combo1 = 0;             // data column index

    // Page 5: ticket preview.
    qint16 chkUseSeiriPrev = 0;
    QString txtSeiriPlgDir;
    std::array<bool, 3> Option4{}; // date: now, route-set date, fixed
    QString Label10;               // fixed date "yyyy/mm/dd"

    bool operator==(const OptionSet&) const = default;
};

// Option3 slots of page 1. Group A: every backlight state shows its built-in
// picture, or each state chooses for itself.
constexpr int kPanelsAutomatic = 0;
constexpr int kPanelsIndividual = 1;
// Each backlight state's pair of Option3 slots (OFF, ON1, ON2).
struct PanelPictureSlots {
    int builtIn;
    int userFile;
};
constexpr std::array<PanelPictureSlots, 3> kPanelPictureOption3{{{7, 6}, {3, 2}, {4, 5}}};

// An option button's value as the rest of the program passes it: -1 or 0.
constexpr qint16 optionValue(bool selected) { return selected ? -1 : 0; }

} // namespace velodna
