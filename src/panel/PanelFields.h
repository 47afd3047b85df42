#pragma once
// What the settings file keeps of the panel window: its position, in twips.
#include <QtGlobal>

namespace velodna {

struct PanelFields {
    qint32 Left = 0;
    qint32 Top = 0;
    bool operator==(const PanelFields&) const = default;
};

} // namespace velodna
