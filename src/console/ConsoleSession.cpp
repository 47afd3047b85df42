/*
 * Carries out the console's operations on a route and returns display plans for the caller to
 * show. A successful reset() gives the length of the lamp test, after which afterLampTest() marks
 * the route loaded and makes the first plan. From then on step() moves between stops, and the tape
 * keys reach it too when the tape's new position carries a step flag. All of them work on the same
 * fare table and state.
 */
#include "console/ConsoleSession.h"

#include "common/Clock.h"
#include "common/PanelCells.h"
#include "console/FareFile.h"
#include "options/OptionSet.h"
#include "sound/AnnouncementTape.h"
#include "sound/SoundPlayer.h"

namespace velodna {

ConsoleSession::ConsoleSession(OptionsSource options, SoundPlayer* sound)
    : options_(std::move(options)), sound_(sound)
{
}

void ConsoleSession::play(const QString& path, const char* channel, qint16 synchronous)
{
    if (sound_)
        sound_->PlayOnChannel(path, QString::fromLatin1(channel), synchronous, 0);
}

ConsoleSession::Reset ConsoleSession::reset(const QString& routeText, const QString& sectionText)
{
    const OptionSet& o = options();
    // Read before the sound, which may take a while to start.
    const QString fareFolder = o.Text2[0];
    const QString tapeFolder = o.Text2[1];
    play(o.txtSelectSound[0], "S1", 0);

    // Stored before the fare file is tried, since the route text gives the decimal form that both
    // the tape and the file are loaded by.
    state_.RouteText = routeText;
    state_.SectionNo = sectionNumberFromText(sectionText);
    const QString routeDecimal = routeDecimalText(state_.RouteText);
    // The route's announcements load even when its fare file is then refused.
    if (tape_)
        tape_->LoadTape(tapeFolder, routeDecimal);

    Reset r;
    const LoadResult result = LoadFareFile(table_, state_, fareFolder, routeDecimal, state_.SectionNo);
    if (result.outcome != LoadOutcome::Loaded) {
        r.message = loadOutcomeMessage(result);
        r.outcome = result.outcome;
        r.code = result.code;
        return r;
    }
    // routeLoaded_ is not set yet; that waits for afterLampTest().
    r.loaded = true;
    r.selectingName = QStringLiteral("系統選別中");
    r.lampTestMs = kLampTestMs;
    return r;
}

DisplayPlan ConsoleSession::afterLampTest()
{
    routeLoaded_ = true;
    state_.RouteSetDate = routeSetDateText(options(), clock().currentDateTime());
    DisplayPlan plan = current();
    // The cells below the section are not written by the stop; they keep
    // the 0 the reset leaves there.
    std::vector<CellWrite> writes;
    writes.reserve(size_t(kFareCellCount) + plan.writes.size());
    for (int c = 1; c <= kFareCellCount; ++c)
        writes.push_back({c, QVariant::fromValue<qint16>(0)});
    // The zeros come first, so when the writes are applied in order the plan's values win. If the
    // plan writes cells 5 to 70, cells 1 to 4 stay at 0.
    writes.insert(writes.end(), plan.writes.begin(), plan.writes.end());
    plan.writes = std::move(writes);
    return plan;
}

std::optional<DisplayPlan> ConsoleSession::step(bool forward)
{
    // When the stop cannot move, there is neither a sound nor a new plan.
    if (!stepCurrentStop(state_, forward))
        return std::nullopt;
    // CurrentStop has already moved here. At stop 3 the sound comes from row 4, the row
    // currentStopName() also reads.
    const StepSound s = chooseStepSound(table_, state_.CurrentStop + 1, options());
    if (!s.path.isEmpty())
        play(s.path, "S2", s.synchronous);
    // After a waited sound: the ticket's time is that of the update.
    return current();
}

std::optional<DisplayPlan> ConsoleSession::setDisplayClear(bool on)
{
    displayCleared_ = on;
    // Clearing needs no plan; switching it off returns a fresh one.
    if (on)
        return std::nullopt;
    return current();
}

std::optional<DisplayPlan> ConsoleSession::tapeNext()
{
    if (!tape_)
        return std::nullopt;
    tape_->TapeForward();
    // The flag is read at the position just reached, and only the value 1 moves the stop.
    if (tape_->GetStepFlag(tape_->GetTapePosition()) == 1)
        return step(true);
    return std::nullopt;
}

std::optional<DisplayPlan> ConsoleSession::tapeBack()
{
    if (!tape_)
        return std::nullopt;
    tape_->TapeBack();
    if (tape_->GetStepFlag(tape_->GetTapePosition()) == 1)
        return step(false);
    return std::nullopt;
}

void ConsoleSession::tapeStop()
{
    if (tape_)
        tape_->StopSpeech();
}

DisplayPlan ConsoleSession::planFor(int n) const
{
    // Plans stop n without making it the current stop.
    return planDispData(n, table_, state_, options(), lateNight_, clock().currentDateTime());
}

QString ConsoleSession::currentStopName() const
{
    return table_.row(state_.CurrentStop + 1).StopName;
}

} // namespace velodna
