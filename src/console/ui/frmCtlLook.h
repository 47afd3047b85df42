/*
 * Builds the Qt style sheet strings for the console's frames from two shared button fragments plus
 * rules of each frame's own. The yellow rules go into the list and keypad sheets, the plain rules
 * into the tape and backlight sheets. The strings are joined during start-up, so a fragment must
 * stay defined above the sheets that use it.
 */
#pragma once
// The console's style sheets. Each control names its look (one word or a
// few) in its "look" property; each sheet styles the looks of the frame that
// carries it and of the controls on it.
#include <QString>

namespace velodna::consolelook {

// Rules of different looks never meet on one control, except where a
// control names several looks: there the later rule wins, as it would in a
// sheet of its own.
inline const QString kYellowButton =
    QStringLiteral("QPushButton[look~=\"yellow\"]{background:#f0e040;color:black;border:1px solid "
                   "#806000;border-radius:3px;}"
                   "QPushButton[look~=\"yellow\"]:pressed{background:#c0b020;}"
                   "QPushButton[look~=\"yellow\"]:disabled{background:#807840;color:#404040;}");
// Pressed follows checked at equal weight, so a checked button held down shows #b0b0b0, not
// #a0a0a0. The disabled rule changes just the text colour.
inline const QString kPlainButton = QStringLiteral(
    "QPushButton[look~=\"plain\"]{background:#e0e0e0;color:black;border:1px solid #707070;border-radius:2px;}"
    "QPushButton[look~=\"plain\"]:checked{background:#a0a0a0;}"
    "QPushButton[look~=\"plain\"]:pressed{background:#b0b0b0;}"
    "QPushButton[look~=\"plain\"]:disabled{color:#808080;}");
// Row height is tied to the list height: ten 11px rows and the border take 112px, and 1710 twips
// are 114px at 15 twips to the pixel. With 12px rows, ten would no longer fit.
inline const QString kListPanel =
    kYellowButton +
    QStringLiteral(
        "QLabel[look~=\"listTitle\"]{color:white;font-size:10px;}"
        "QLabel[look~=\"listHeading\"]{color:#ffe040;font-size:10px;}"
        "QListWidget[look~=\"digits\"]{background:white;color:black;font-size:10px;border:1px solid #808080;}"
        "QListWidget[look~=\"digits\"]::item{padding:0px;height:11px;}"
        "QListWidget[look~=\"digits\"]::item:selected{background:#2050c0;color:white;}");
// The ~= selector compares whole words, so the "yellow" rules do not reach a "yellowKey" button.
inline const QString kKeypadPanel =
    kYellowButton +
    QStringLiteral("QPushButton[look~=\"greyKey\"]{background:#d4d4d4;color:black;border:1px solid "
                   "#606060;font-weight:bold;"
                   "font-size:15px;}"
                   "QPushButton[look~=\"greyKey\"]:pressed{background:#a0a0a0;}"
                   "QPushButton[look~=\"yellowKey\"]{background:#f0e040;color:black;border:1px solid "
                   "#806000;font-size:10px;}"
                   "QPushButton[look~=\"yellowKey\"]:pressed{background:#c0b020;}"
                   "QLabel[look~=\"display\"]{background:#102010;color:#60ff60;border:1px solid #608060;"
                   "font-family:monospace;font-size:14px;padding-right:2px;}"
                   "QLabel[look~=\"dash\"]{color:white;font-size:14px;}");
inline const QString kTapeFrame =
    QStringLiteral(
        "QGroupBox[look~=\"tape\"]{background:#707070;color:#ffff00;border:1px solid #a0a0a0;margin-top:6px;"
        "font-size:10px;}"
        "QGroupBox[look~=\"tape\"]::title{subcontrol-origin:margin;left:3px;padding:0 1px;}"
        "QPushButton[look~=\"green\"]{background:#40b040;color:white;border:1px solid "
        "#205020;border-radius:3px;"
        "font-weight:bold;}"
        "QPushButton[look~=\"green\"]:pressed{background:#308030;}"
        "QPushButton[look~=\"green\"]:disabled{background:#406040;color:#a0a0a0;}") +
    kPlainButton + QStringLiteral("QPushButton[look~=\"small\"]{font-size:10px;}");
// The light rules must follow the plain ones: both set the text colour at equal weight, and the
// later wins. A disabled button still turns grey, because :disabled makes the plain rule more
// specific.
inline const QString kBacklightFrame =
    QStringLiteral(
        "QGroupBox[look~=\"frame\"]{color:white;border:1px solid #808080;margin-top:6px;font-size:10px;}"
        "QGroupBox[look~=\"frame\"]::title{subcontrol-origin:margin;left:4px;padding:0 2px;}") +
    kPlainButton +
    QStringLiteral("QPushButton[look~=\"light0\"]{color:black;font-weight:bold;}"
                   "QPushButton[look~=\"light1\"]{color:#d00000;font-weight:bold;}"
                   "QPushButton[look~=\"light2\"]{color:#0000d0;font-weight:bold;}");
// A QLabel is also a QFrame, so both rules match the labels; the QLabel rule has to come second to
// make their text white.
inline const QString kScrollFrame =
    QStringLiteral("QFrame{color:#808080;} QLabel{color:white;font-size:10px;border:none;} "
                   "QCheckBox{color:white;font-size:11px;}");
inline const QString kPreviewTitle = QStringLiteral("QLabel{color:white;font-size:11px;}");

} // namespace velodna::consolelook
