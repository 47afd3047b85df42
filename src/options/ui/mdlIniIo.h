#pragma once
// The settings file: read once as the last step of the panel's start-up and
// written once at exit. Nothing else touches the file.
#include "options/SettingsImage.h"

#include <QString>
#include <functional>
#include <optional>

namespace velodna {

class Form1;
class frmOption;

// Where the file lives and how its errors are shown. The program uses the
// process-wide iniEnvironment(); tests point it at a folder of their own.
struct IniEnvironment {
    QString exeFolder;      // the file's normal place
    QString fallbackFolder; // the user's configuration folder, for a read-only exeFolder
    QString baseName;       // executable base name; the file is <baseName>.in4
    // A message box with an OK button and no icon, titled with the model name.
    std::function<void(const QString& text)> showMessage;
    // Set by LoadIni when the file was there but could not be taken whole (no
    // regular file behind the name, a read error, a layout that does not
    // decode, a value a control refused). SaveIni moves that file aside
    // before it writes, so what the user had is never overwritten unseen.
    QString unreadableFile = {};
};
IniEnvironment& iniEnvironment();

// folder + "/" (unless it already ends in one) + base + ".in4".
QString settingsFileName(const QString& folder, const QString& baseName);
// The exe folder's file, unless that folder cannot be written: then the
// fallback folder's file when it exists, so what was saved there last time
// wins over a copy installed next to the program.
QString settingsReadPath(const IniEnvironment& env);
// The exe folder's file, or the fallback folder's when the exe folder cannot
// be written.
QString settingsWritePath(const IniEnvironment& env);

// The console's part of the file. The console library sits above this one,
// so it is reached through these rather than by name; linkConsole builds them
// from the console window.
struct ConsoleLink {
    std::function<void(ConsoleFields&)> GetCtrlDataInfo;
    std::function<std::optional<SettingsFailure>(const ConsoleFields&)> SetCtrlDataInfo;
    // Runs the backlight switch with the selected backlight button.
    std::function<void()> reapplyBacklight;
};
template <class Console> ConsoleLink linkConsole(Console& c)
{
    return {[&c](ConsoleFields& f) { c.GetCtrlDataInfo(f); },
            [&c](const ConsoleFields& f) { return c.SetCtrlDataInfo(f); },
            [&c] { c.Option4_Click(c.backlightIndex()); }};
}

// Options dialog side of the file (blocks 1 to 6). SetOptionInfo writes the
// controls in the file's restore order and stops at the first value a control
// refuses (a list index outside its list, a check value other than 0 or 1);
// what came before it stays applied.
OptionFields GetOptionInfo(const frmOption& dlg);
std::optional<SettingsFailure> SetOptionInfo(frmOption& dlg, const OptionFields& f,
                                             const std::function<void()>& reapplyBacklight);

// What the start-up finds at the settings file's place, read and decoded
// without touching any window.
struct SettingsLoad {
    enum class Outcome { Missing, Unreadable, Read };
    Outcome outcome = Outcome::Missing;
    QString path;
    SettingsImage image; // Read: the whole file, every block decoded
};
// Missing: nothing there; nothing is shown. Unreadable (no regular file
// behind the name, a read error, a layout that does not decode): the
// three-line error box is shown and the file is marked unreadable in env. A
// link is followed to the file it names.
SettingsLoad LoadIni(IniEnvironment& env = iniEnvironment());
// Pushes a read image into the windows once, in the file's restore order,
// then runs setProp. A value a control refuses stops the restore there with
// the same box and marks the file unreadable; values pushed before it stay
// and the rest, setProp included, is skipped.
void applySettings(const SettingsLoad& load, Form1& panel, frmOption& dlg, const ConsoleLink& console,
                   const std::function<void()>& setProp, IniEnvironment& env = iniEnvironment());
// Writes through a temporary file renamed over the old one (the target of a
// link, beside it), so a failed or interrupted save keeps the previous file.
// A file LoadIni could not read is first renamed to
// <name>.unreadable-yyyyMMdd-HHmmss, and a box says so; when that fails,
// nothing is written. Failures show the two-line box.
void SaveIni(Form1& panel, const frmOption& dlg, const ConsoleLink& console,
             IniEnvironment& env = iniEnvironment());

// The image SaveIni would write, for tests and tools.
SettingsImage collectSettings(Form1& panel, const frmOption& dlg, const ConsoleLink& console);

} // namespace velodna
