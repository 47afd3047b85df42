#pragma once
// The announcement tape: the spoken announcements of the current route,
// stepped through with the console's tape buttons.
#include "options/OptionSet.h"
#include "sound/ReadingOverrides.h"
#include "sound/SoundPlayer.h"
#include "sound/TapeFile.h"
#include "sound/VoiceEngine.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

namespace velodna {

// What the tape changes on the console: the group grpZ_Tape and its four
// buttons cmdTapeBack, cmdTapeNext, cmdTapeStop and cmdTapeSet.
class TapeView {
  public:
    virtual ~TapeView() = default;
    virtual void setTapeGroupEnabled(bool enabled) = 0;
    virtual void setTapeGroupCaption(const QString& caption) = 0;
    virtual void setTapeButtonsEnabled(bool enabled) = 0;
    // Lines of the reading-override file that could not be read, in plain
    // words. Must not wait for the operator: speech goes on meanwhile.
    virtual void reportReadingProblems(const QString& message) { (void)message; }
    // Where the tape stands: the announcement the next "送り" speaks
    // (tapePositionText), after every load and move.
    virtual void showTapePosition(const QString& text) { (void)text; }
};

// The announcement "送り" speaks next, for the operator: its number of the
// total and its first words; the end of the tape once all have been spoken;
// empty without a tape.
QString tapePositionText(const std::vector<TapeEntry>& tape, qint32 position);

inline constexpr const char* kTapeCaptionAvailable = "音合使用可";
inline constexpr const char* kTapeCaptionUnavailable = "音合使用不可";

class AnnouncementTape {
  public:
    using OptionsSource = std::function<const OptionSet&()>;

    AnnouncementTape(SoundPlayer& sound, OptionsSource options, TapeView& view,
                     std::unique_ptr<VoiceEngine> engine);
    ~AnnouncementTape();
    AnnouncementTape(const AnnouncementTape&) = delete;
    AnnouncementTape& operator=(const AnnouncementTape&) = delete;

    // Opens the voice engine's adjustment dialog; set by the window side,
    // which owns the dialog.
    void setAdjustDialogHook(std::function<void()> hook) { adjustHook_ = std::move(hook); }
    // Name of the running system; tests replace it to reach the rule for the
    // one system on which the tape is never available.
    void setOsInfoSource(std::function<QString()> source) { osInfo_ = std::move(source); }

    void StartVoiceEngine();
    void LoadTape(const QString& folderText, const QString& routeDecimal);
    void TapeForward();
    void TapeBack();
    void StopSpeech();
    void AdjustVoice();
    qint32 GetTapePosition() const { return tapePosition_; }
    qint16 GetStepFlag(qint32 n) const;
    qint16 GetSoundFlag(qint32 n) const;
    void SpeakEntry(qint32 n);
    void ReleaseVoiceEngine();
    qint16 VoiceAvailable() const { return voiceAvailable_; }

    // The text the synthesiser gets for an announcement: the overrides of
    // the folder's readings.txt applied. The file is read again first when
    // it changed since it was last read.
    QString spokenText(const QString& written);
    // The overrides in force, read again first when the file changed.
    const ReadingsFile& readings();
    // The entry a "how is this read" view starts with: the one spoken last,
    // else the first; empty without a tape.
    QString currentText() const;

    qint32 TapeCount() const { return qint32(tape_.size()); }
    QString positionText() const { return tapePositionText(tape_, tapePosition_); }
    const std::vector<TapeEntry>& entries() const { return tape_; }
    // The engine, for the adjustment dialog; null once released.
    VoiceEngine* engine() const { return engine_.get(); }

  private:
    // The before-announcement sound for a sound flag, or none.
    std::optional<QString> soundForFlag(qint16 flag) const;
    void playBeforeSound(const QString& path, const char* channel);
    bool isUnsupportedSystem() const;
    void disableGroup();
    void reportIfDamaged();
    void refreshReadings();

    SoundPlayer& sound_;
    OptionsSource options_;
    TapeView& view_;
    std::unique_ptr<VoiceEngine> engine_;
    std::function<void()> adjustHook_;
    std::function<QString()> osInfo_;

    std::vector<TapeEntry> tape_; // entry n is tape_[n - 1]
    qint32 tapePosition_ = 0;
    qint16 voiceAvailable_ = 0;
    ReadingsFile readings_;
};

} // namespace velodna
