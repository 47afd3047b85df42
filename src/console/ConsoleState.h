#pragma once
// What the console remembers between operations: the entered route and
// section and where on the loaded route the display stands.
#include <QString>
#include <QtGlobal>

namespace velodna {

enum class EntryTargetKind { Route, Section };

struct ConsoleState {
    // As entered, leading zeros kept.
    QString RouteText;
    // 1..300 once a reset has run.
    qint16 SectionNo = 0;
    // Record count of the loaded fare file.
    qint16 StopCount = 0;
    // 0-based; the row on display is CurrentStop + 1.
    qint16 CurrentStop = 0;
    QString RouteSetDate;
    // Until "系統" is pressed the digit keys write to the section display.
    EntryTargetKind EntryTarget = EntryTargetKind::Section;
    // 0 or 1: the entry panel last sent behind.
    qint16 PanelChoice = 0;
};

} // namespace velodna
