#pragma once
// Where the console's controls sit, in twips relative to their container
// (the window's client area, or the frame named in the comment). Where only
// a place is fixed, the size is ours, chosen so the control fits its frame.
#include "common/Units.h"

#include <QRect>
#include <array>
#include <cstddef>
#include <string_view>

namespace velodna::consolelayout {

enum class Control {
    Frame1, // both entry panels, one place
    Check1,
    Command2_0,
    Command2_1,
    grpZ_Tape,
    cmdTapeBack, // in grpZ_Tape
    cmdTapeNext, // in grpZ_Tape
    cmdTapeStop, // in grpZ_Tape
    cmdTapeSet,  // in grpZ_Tape
    Frame2,
    Frame6,
    Label3_0,   // in Frame6
    Label1_0,   // in Frame6
    HScroll1_0, // in Frame6
    Label3_1,   // in Frame6
    Label1_1,   // in Frame6
    HScroll1_1, // in Frame6
    Check2,     // in Frame6
    Command4,
    Command8,
    Check4,
    Label4,
    picSeirikenPrev,
    Combo1,
    ListTitle,          // in Frame1(0), the list panel
    ListRouteHeading,   // in Frame1(0)
    ListSectionHeading, // in Frame1(0)
    List2_0,            // in Frame1(0)
    List2_1,            // in Frame1(0)
    List2_2,            // in Frame1(0)
    List2_3,            // in Frame1(0)
    List2_4,            // in Frame1(0)
    List3_0,            // in Frame1(0)
    List3_1,            // in Frame1(0)
    List3_2,            // in Frame1(0)
    Command1_0,         // in Frame1(0)
    Label2_0,           // in Frame1(1), the keypad panel
    Label2_1,           // in Frame1(1)
    Label2_2,           // in Frame1(1)
    CommandButton1_0,   // in Frame1(1)
    CommandButton1_1,   // in Frame1(1)
    CommandButton1_2,   // in Frame1(1)
    CommandButton1_3,   // in Frame1(1)
    CommandButton1_4,   // in Frame1(1)
    CommandButton1_5,   // in Frame1(1)
    CommandButton1_6,   // in Frame1(1)
    CommandButton1_7,   // in Frame1(1)
    CommandButton1_8,   // in Frame1(1)
    CommandButton1_9,   // in Frame1(1)
    CommandButton1_10,  // in Frame1(1)
    CommandButton1_11,  // in Frame1(1)
    Command1_1,         // in Frame1(1)
    Option4_0,          // in Frame2
    Option4_1,          // in Frame2
    Option4_2,          // in Frame2
};

struct Place {
    Control control;
    std::string_view name;
    int left, top, width, height; // twips
};

inline constexpr std::array<Place, 55> kPlaces{{
    {Control::Frame1, "Frame1", 30, -60, 1995, 2625},
    {Control::Check1, "Check1", 2130, 75, 1275, 375},
    {Control::Command2_0, "Command2(0)", 2070, 495, 645, 750},
    {Control::Command2_1, "Command2(1)", 2730, 495, 690, 750},
    {Control::grpZ_Tape, "grpZ_Tape", 2085, 1260, 1290, 1275},
    {Control::cmdTapeBack, "cmdTapeBack", 75, 225, 585, 690},
    {Control::cmdTapeNext, "cmdTapeNext", 660, 225, 570, 690},
    {Control::cmdTapeStop, "cmdTapeStop", 75, 930, 585, 300},
    {Control::cmdTapeSet, "cmdTapeSet", 660, 930, 570, 300},
    {Control::Frame2, "Frame2", 3465, 60, 1695, 720},
    {Control::Frame6, "Frame6", 3450, 780, 1725, 1410},
    // The labels' and sliders' sizes are ours: the value label ends inside
    // the frame, and the lower slider clears the late-night switch.
    {Control::Label3_0, "Label3(0)", 60, 150, 990, 195},
    {Control::Label1_0, "Label1(0)", 1050, 135, 600, 195},
    {Control::HScroll1_0, "HScroll1(0)", 120, 405, 1500, 210},
    {Control::Label3_1, "Label3(1)", 60, 645, 990, 195},
    {Control::Label1_1, "Label1(1)", 1050, 615, 600, 195},
    {Control::HScroll1_1, "HScroll1(1)", 135, 900, 1500, 210},
    {Control::Check2, "Check2", 105, 1125, 1515, 270},
    {Control::Command4, "Command4", 3450, 2250, 840, 300},
    {Control::Command8, "Command8", 4290, 2250, 870, 300},
    {Control::Check4, "Check4", 4935, 45, 330, 300},
    // The title's size is ours: one line, ending inside the open pane.
    {Control::Label4, "Label4", 5370, 135, 3000, 210},
    {Control::picSeirikenPrev, "picSeirikenPrev", 5415, 390, 3300, 1395},
    {Control::Combo1, "Combo1", 5430, 2160, 3000, 300},
    // The entry panels' and the backlight frame's controls, in their
    // container. Their sizes are ours.
    {Control::ListTitle, "Label(系統設定)", 60, 90, 1800, 210},
    {Control::ListRouteHeading, "Label(系　統)", 270, 300, 900, 210},
    {Control::ListSectionHeading, "Label(区間)", 1320, 300, 600, 210},
    {Control::List2_0, "List2(0)", 60, 540, 210, 1710},
    {Control::List2_1, "List2(1)", 285, 540, 210, 1710},
    {Control::List2_2, "List2(2)", 510, 540, 210, 1710},
    {Control::List2_3, "List2(3)", 735, 540, 210, 1710},
    {Control::List2_4, "List2(4)", 960, 540, 210, 1710},
    {Control::List3_0, "List3(0)", 1260, 540, 210, 1710},
    {Control::List3_1, "List3(1)", 1485, 540, 210, 1710},
    {Control::List3_2, "List3(2)", 1710, 540, 210, 1710},
    {Control::Command1_0, "Command1(0)", 60, 2310, 1860, 300},
    {Control::Label2_0, "Label2(0)", 60, 90, 930, 330},
    {Control::Label2_1, "Label2(1)", 990, 90, 150, 330},
    {Control::Label2_2, "Label2(2)", 1140, 90, 780, 330},
    {Control::CommandButton1_0, "CommandButton1(0)", 60, 1770, 450, 405},
    {Control::CommandButton1_1, "CommandButton1(1)", 60, 1350, 450, 390},
    {Control::CommandButton1_2, "CommandButton1(2)", 540, 1350, 450, 390},
    {Control::CommandButton1_3, "CommandButton1(3)", 1020, 1350, 450, 390},
    {Control::CommandButton1_4, "CommandButton1(4)", 60, 930, 450, 390},
    {Control::CommandButton1_5, "CommandButton1(5)", 540, 930, 450, 390},
    {Control::CommandButton1_6, "CommandButton1(6)", 1020, 930, 450, 390},
    {Control::CommandButton1_7, "CommandButton1(7)", 60, 510, 450, 390},
    {Control::CommandButton1_8, "CommandButton1(8)", 540, 510, 450, 390},
    {Control::CommandButton1_9, "CommandButton1(9)", 1020, 510, 450, 390},
    {Control::CommandButton1_10, "CommandButton1(10)", 540, 1770, 450, 390},
    {Control::CommandButton1_11, "CommandButton1(11)", 1020, 1770, 450, 390},
    {Control::Command1_1, "Command1(1)", 1500, 510, 420, 1665},
    {Control::Option4_0, "Option4(0)", 60, 300, 525, 390},
    {Control::Option4_1, "Option4(1)", 600, 300, 525, 390},
    {Control::Option4_2, "Option4(2)", 1140, 300, 525, 390},
}};

// The window's client width with the preview pane closed and open, and its
// height, which holds the lowest control (the entry panels) with a margin.
inline constexpr int kNarrowWidthTwips = 5385;
inline constexpr int kWideWidthTwips = 9000;
inline constexpr int kClientHeightTwips = 2640;

constexpr bool rowsFollowControls()
{
    for (std::size_t i = 0; i < kPlaces.size(); ++i)
        if (static_cast<std::size_t>(kPlaces[i].control) != i)
            return false;
    return kPlaces.back().control == Control::Option4_2;
}
static_assert(rowsFollowControls(), "one row per control, in the order of Control");

constexpr const Place& place(Control c)
{
    return kPlaces[static_cast<std::size_t>(c)];
}

// The i-th control of an array whose rows follow one another.
constexpr Control nth(Control first, int i)
{
    return static_cast<Control>(static_cast<int>(first) + i);
}

// Pixel rectangle of a control, the one place the table is converted.
constexpr QRect rectPx(Control c)
{
    const Place& p = place(c);
    return QRect(twipsToPx(p.left), twipsToPx(p.top), twipsToPx(p.width), twipsToPx(p.height));
}

} // namespace velodna::consolelayout
