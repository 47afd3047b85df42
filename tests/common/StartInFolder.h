#pragma once
// A test's run of the program in a folder of its own: the test's clock in
// place of the wall clock, and the settings file read and written only in
// that folder, whatever lies beside the test. Both are put back on leaving.
#include "common/Clock.h"
#include "options/ui/mdlIniIo.h"

#include <QString>

namespace velodna::testing {

class StartInFolder {
  public:
    explicit StartInFolder(const QString& folder, const QString& fallbackFolder = {})
        : saved_(iniEnvironment())
    {
        setClock(&clock);
        iniEnvironment().exeFolder = folder;
        iniEnvironment().fallbackFolder = fallbackFolder.isEmpty() ? folder : fallbackFolder;
    }
    ~StartInFolder()
    {
        iniEnvironment() = saved_;
        setClock(nullptr);
    }
    StartInFolder(const StartInFolder&) = delete;
    StartInFolder& operator=(const StartInFolder&) = delete;

    ManualClock clock;
    // The program's own environment, as it was: its real message box among it.
    const IniEnvironment& programs() const { return saved_; }

  private:
    IniEnvironment saved_;
};

} // namespace velodna::testing
