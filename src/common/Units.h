#pragma once
// Positions and sizes in the program's layouts are given in twips (1/1440 in);
// the panel is drawn at 96 dpi, where 15 twips make one pixel.
namespace velodna {
constexpr int kTwipsPerPixel = 15;
constexpr int twipsToPx(int twips) { return twips / kTwipsPerPixel; }
constexpr int pxToTwips(int px) { return px * kTwipsPerPixel; }
} // namespace velodna
