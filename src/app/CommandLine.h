#pragma once
// The command line. Without arguments the program starts as usual; the
// export switch renders one stop of a route into a PNG and ends, showing no
// window; the video switch renders a run of a route into a video file:
//   VelodnaDar4 --export-png FILE --route N [--section S] [--stop K] [--fare-folder DIR]
//   VelodnaDar4 --export-video FILE --route N [--section S] [--stops A-B] [--fps N] [--scale N]
//               [--dwell SECONDS] [--tape] [--codec h264|vp9] [--fare-folder DIR]
#include "app/VideoExport.h"

#include <QString>
#include <QStringList>

namespace velodna {

struct PanelExportRequest {
    QString outputFile;
    QString route;   // as typed on the keypad: 1 to 5 digits
    QString section; // 1 to 3 digits; empty means section 1
    int stop = 1;    // the K-th stop from the section's first, 1-based
    QString fareFolder;
    bool fareFolderGiven = false; // else the fare-data folder of the options
};

struct CommandLine {
    enum class Action { Run, Export, ExportVideo, Help, Version, Error };
    Action action = Action::Run;
    PanelExportRequest request;
    VideoExportRequest video;
    QString text; // the help or version text, or why the line was refused
};

// arguments as QCoreApplication::arguments() gives them (program name first).
CommandLine parseCommandLine(const QStringList& arguments);

// True when the arguments hold one of the switches above, none of which
// shows a window, so the program can start without a display.
bool runsWithoutWindows(int argc, char** argv);

// Exit statuses of the command line.
inline constexpr int kExitExportFailed = 1;   // route, stop or output file refused
inline constexpr int kExitUsage = 2;          // the command line itself refused
inline constexpr int kExitAlreadyRunning = 3; // another program has the settings file

} // namespace velodna
