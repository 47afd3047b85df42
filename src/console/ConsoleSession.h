#pragma once
// The console's operations without its windows. The session owns the fare
// table and the console state; each operation plays what it plays, changes
// the state and returns what the display must show next. The console window
// turns a click into a call and applies the result to the panel, and the
// panel picture export drives the same calls.
#include "console/ConsoleState.h"
#include "console/DisplayUpdate.h"
#include "console/FareFile.h"
#include "console/FareTable.h"

#include <QString>
#include <functional>
#include <optional>

namespace velodna {

class AnnouncementTape;
class SoundPlayer;
struct OptionSet;

class ConsoleSession {
  public:
    using OptionsSource = std::function<const OptionSet&()>;
    // The options are read at the moment each operation needs them. Sound
    // and tape may be missing: nothing is played, the tape steps are no-ops.
    explicit ConsoleSession(OptionsSource options, SoundPlayer* sound = nullptr);

    void setTape(AnnouncementTape* tape) { tape_ = tape; }
    AnnouncementTape* tape() const { return tape_; }

    const ConsoleState& state() const { return state_; }
    ConsoleState& state() { return state_; }
    const FareTable& table() const { return table_; }
    FareTable& table() { return table_; }
    const OptionSet& options() const { return options_(); }

    // A route has been loaded since the start: stepping and the display
    // clear are possible.
    bool routeLoaded() const { return routeLoaded_; }
    bool displayCleared() const { return displayCleared_; }
    // The late-night fare: every fare shown doubled from the next update on.
    bool lateNight() const { return lateNight_; }
    void setLateNight(bool on) { lateNight_ = on; }

    // The reset's first half, up to the lamp test: the reset sound, the
    // entry taken as the route and section, the route's announcements, then
    // its fare file. A file that does not load leaves the table and the stop
    // as they were and gives its message; the entry is taken all the same.
    struct Reset {
        bool loaded = false;
        QString message;                           // when not loaded: the box's text
        LoadOutcome outcome = LoadOutcome::Loaded; // why not, for a line on the terminal
        int code = 0;                              // the failure code of an OtherFailure
        QString selectingName;                     // the stop name shown during the lamp test
        int lampTestMs = 0;                        // how long the lamp test stays on
    };
    Reset reset(const QString& routeText, const QString& sectionText);
    // The reset's second half, once the lamp test has been shown for its
    // time: every fare cell back to 0, then the first stop of the section.
    DisplayPlan afterLampTest();

    // One stop forward or back, with the step sound (waited for when the
    // options ask for that); nothing at either end of the route.
    std::optional<DisplayPlan> step(bool forward);

    // Display clear on: nothing to show, the panel is blanked. Off: the stop
    // on display again.
    std::optional<DisplayPlan> setDisplayClear(bool on);

    // The announcement tape's steps. A tape entry marked as a stop step
    // steps the display as data forward (or back) does.
    std::optional<DisplayPlan> tapeNext();
    std::optional<DisplayPlan> tapeBack();
    void tapeStop();

    // What the stop on display (or row n) shows now.
    DisplayPlan planFor(int n) const;
    DisplayPlan current() const { return planFor(state_.CurrentStop + 1); }
    QString currentStopName() const;

    static constexpr int kLampTestMs = 3000;

  private:
    void play(const QString& path, const char* channel, qint16 synchronous);

    OptionsSource options_;
    SoundPlayer* sound_;
    AnnouncementTape* tape_ = nullptr;
    ConsoleState state_;
    FareTable table_;
    bool routeLoaded_ = false;
    bool displayCleared_ = false;
    bool lateNight_ = false;
};

} // namespace velodna
