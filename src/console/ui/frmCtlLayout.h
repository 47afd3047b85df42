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
};

struct Place {
    Control control;
    std::string_view name;
    int left, top, width, height; // twips
};

inline constexpr std::array<Place, 24> kPlaces{{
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
    return kPlaces.back().control == Control::Combo1;
}
static_assert(rowsFollowControls(), "one row per control, in the order of Control");

constexpr const Place& place(Control c)
{
    return kPlaces[static_cast<std::size_t>(c)];
}

// Pixel rectangle of a control, the one place the table is converted.
constexpr QRect rectPx(Control c)
{
    const Place& p = place(c);
    return QRect(twipsToPx(p.left), twipsToPx(p.top), twipsToPx(p.width), twipsToPx(p.height));
}

} // namespace velodna::consolelayout
