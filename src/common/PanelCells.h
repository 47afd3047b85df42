#pragma once
// The panel's fixed counts, shared by the windows, the fare table and the settings file.
namespace velodna {
// Fare cells 1..70, each with its ticket-number label.
inline constexpr int kFareCellCount = 70;
// Values per fare-table row; 1..70 are the fares of cells 1..70.
inline constexpr int kDataColumnCount = 150;
} // namespace velodna
