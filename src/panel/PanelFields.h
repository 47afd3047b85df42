#pragma once
// What the settings file keeps of the panel window: its position, in twips,
// and each fare cell's digit settings.
#include <QtGlobal>

namespace velodna {

struct PanelFields {
    qint32 Left = 0;
    qint32 Top = 0;
    bool operator==(const PanelFields&) const = default;
};

// Block 11: one fare cell's digit settings.
struct CellSetting {
    qint16 Shift = 0;
    qint16 ZeroMode = 0;
    qint16 FillZero = 0;
    bool operator==(const CellSetting&) const = default;
};

} // namespace velodna
