#pragma once
// The panel's face: where its cells, labels and stop-name strip sit, and the
// built-in picture of the unit drawn to match.
#include <QFont>
#include <QImage>
#include <QString>
#include <QPoint>
#include <array>

namespace velodna {

namespace panel_layout {
// Grid of the 70 fare cells and their ticket-number labels, in twips.
inline constexpr std::array<int, 10> kCellLeft{1530, 2400, 3255, 4125, 4995, 5850, 6720, 7590, 8445, 9315};
inline constexpr std::array<int, 10> kLabelLeft{1530, 2400, 3255, 4125, 4980, 5850, 6705, 7575, 8430, 9315};
inline constexpr std::array<int, 7> kCellTop{660, 1230, 1800, 2340, 2895, 3435, 4005};
inline constexpr std::array<int, 7> kLabelTop{450, 1020, 1575, 2130, 2685, 3240, 3810};
inline constexpr int kCellWidth = 780, kCellHeight = 300, kLabelWidth = 780, kLabelHeight = 240;
inline constexpr int kChimeiLeft = 435, kChimeiTop = 930, kChimeiWidth = 525, kChimeiHeight = 2880;
inline constexpr int kPictureWidthPx = 691, kPictureHeightPx = 317;

// Top-left corner of fare cell i (1..70) and of its label, in pixels.
QPoint cellPos(int i);
QPoint labelPos(int i);
} // namespace panel_layout

// The texts the built-in picture draws, each in the font it is drawn with.
struct PanelArtCaption {
    QString text;
    QFont font;
};
struct PanelArtCaptions {
    PanelArtCaption next, desu, ticketNumber, fare, yen, instruction, childFare;
    std::array<const PanelArtCaption*, 7> all() const
    {
        return {&next, &desu, &ticketNumber, &fare, &yen, &instruction, &childFare};
    }
};
PanelArtCaptions panelArtCaptions();

// The built-in panel picture (backlight off), 691 x 317 pixels. Drawn in
// code so the frames line up with the cell grid above exactly.
QImage builtInPanelPicture();

// A copy of builtInPanelPicture() kept in the program (count pixels of
// 691 x 317, row by row, RGB32). Registered before a panel is made, the panel
// starts with it instead of drawing the picture; the pixels must outlive
// every panel. Any other count leaves the panel drawing it.
void useStoredPanelPicture(const quint32* pixels, qsizetype count);

// The picture a new panel starts with: the stored copy when one is
// registered, otherwise builtInPanelPicture().
QImage startPanelPicture();

} // namespace velodna
