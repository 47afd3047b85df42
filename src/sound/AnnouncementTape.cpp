#include "sound/AnnouncementTape.h"

#include "reslib/OsInfo.h"

namespace velodna {

namespace {
// The one system on which the engine was known to misbehave; the tape stays
// off there even when an engine exists.
const QString kUnsupportedSystem = QStringLiteral("Windows Vista");
} // namespace

AnnouncementTape::AnnouncementTape(SoundPlayer& sound, OptionsSource options, TapeView& view,
                                   std::unique_ptr<VoiceEngine> engine)
    : sound_(sound), options_(std::move(options)), view_(view), engine_(std::move(engine)),
      osInfo_([] { return GetOsInfo(); })
{
}

AnnouncementTape::~AnnouncementTape() = default;

bool AnnouncementTape::isUnsupportedSystem() const
{
    return osInfo_ && osInfo_() == kUnsupportedSystem;
}

void AnnouncementTape::disableGroup()
{
    view_.setTapeGroupEnabled(false);
}

void AnnouncementTape::StartVoiceEngine()
{
    if (!isUnsupportedSystem() && engine_ && engine_->create()) {
        view_.setTapeGroupEnabled(true);
        view_.setTapeGroupCaption(QString::fromUtf8(kTapeCaptionAvailable));
        voiceAvailable_ = -1;
        return;
    }
    voiceAvailable_ = 0;
    view_.setTapeGroupCaption(QString::fromUtf8(kTapeCaptionUnavailable));
    view_.setTapeGroupEnabled(false);
}

QString tapePositionText(const std::vector<TapeEntry>& tape, qint32 position)
{
    const qint32 count = qint32(tape.size());
    if (count == 0)
        return {};
    if (position >= count)
        return QStringLiteral("放送テープの終わりです（%1/%1）").arg(count);
    const qint32 next = qMax(position, 0) + 1;
    // Enough of the text to tell the announcement, on one line.
    constexpr int kFirstWords = 16;
    QString text = tape[std::size_t(next - 1)].Text.simplified();
    if (text.size() > kFirstWords)
        text = text.left(kFirstWords) + QStringLiteral("…");
    return QStringLiteral("次の放送 %1/%2：%3").arg(next).arg(count).arg(text);
}

void AnnouncementTape::LoadTape(const QString& folderText, const QString& routeDecimal)
{
    if (isUnsupportedSystem())
        return;
    // The whole file is read and checked before anything changes, so a
    // refused file leaves the previous tape complete rather than half
    // overwritten.
    TapeReadResult read = readTapeFile(tapeFilePath(folderText, routeDecimal));
    if (!read.ok()) {
        disableGroup();
        return;
    }
    tape_ = std::move(read.entries);
    // The overrides belong to the folder the tape came from; each route set
    // reads them afresh and reports a damaged file again.
    readings_.setFolder(folderText);
    reportIfDamaged();
    if (voiceAvailable_ == -1) {
        view_.setTapeGroupEnabled(true);
        view_.setTapeButtonsEnabled(true);
    }
    tapePosition_ = 0;
    view_.showTapePosition(positionText());
}

std::optional<QString> AnnouncementTape::soundForFlag(qint16 flag) const
{
    if (flag < 1 || flag > 3)
        return std::nullopt;
    return options_().txtSelectSound[std::size_t(3 + flag)];
}

void AnnouncementTape::playBeforeSound(const QString& path, const char* channel)
{
    const qint16 synchronous = optionValue(options_().Option7[0]);
    sound_.PlayOnChannel(path, QString::fromLatin1(channel), synchronous, 0);
}

void AnnouncementTape::TapeForward()
{
    ++tapePosition_;
    if (tapePosition_ > TapeCount()) {
        tapePosition_ = TapeCount();
        return;
    }
    view_.showTapePosition(positionText());
    try {
        std::optional<QString> file;
        if (options_().Option2[2])
            file = options_().txtSelectSound[3];
        else
            file = soundForFlag(GetSoundFlag(tapePosition_));
        if (file)
            playBeforeSound(*file, "S3");
        SpeakEntry(tapePosition_);
    } catch (...) {
        // A failing sound or engine ends the step silently; the position stays.
    }
}

void AnnouncementTape::TapeBack()
{
    --tapePosition_;
    if (tapePosition_ < 1) {
        tapePosition_ = 1;
        view_.showTapePosition(positionText());
        return;
    }
    view_.showTapePosition(positionText());
    try {
        if (const auto file = soundForFlag(GetSoundFlag(tapePosition_)))
            playBeforeSound(*file, "S2");
        SpeakEntry(tapePosition_);
    } catch (...) {
    }
}

void AnnouncementTape::SpeakEntry(qint32 n)
{
    if (!engine_)
        return;
    engine_->stop();
    if (n < 1 || n > TapeCount())
        return;
    engine_->speak(spokenText(tape_[std::size_t(n - 1)].Text));
    if (engine_->status() == -1)
        engine_->stop();
}

void AnnouncementTape::reportIfDamaged()
{
    const QString message = describeReadingProblems(readings_.path(), readings_.lastRead());
    if (!message.isEmpty())
        view_.reportReadingProblems(message);
}

void AnnouncementTape::refreshReadings()
{
    // A time stamp check per announcement costs far less than the speech;
    // an edited file applies from the next announcement on.
    if (readings_.refreshIfChanged())
        reportIfDamaged();
}

QString AnnouncementTape::spokenText(const QString& written)
{
    refreshReadings();
    return readings_.overrides().apply(written);
}

const ReadingsFile& AnnouncementTape::readings()
{
    refreshReadings();
    return readings_;
}

QString AnnouncementTape::currentText() const
{
    if (tape_.empty())
        return QString();
    const qint32 n = tapePosition_ >= 1 && tapePosition_ <= TapeCount() ? tapePosition_ : 1;
    return tape_[std::size_t(n - 1)].Text;
}

void AnnouncementTape::StopSpeech()
{
    if (engine_)
        engine_->stop();
}

void AnnouncementTape::AdjustVoice()
{
    if (engine_ && adjustHook_)
        adjustHook_();
}

qint16 AnnouncementTape::GetStepFlag(qint32 n) const
{
    if (n < 1 || n > TapeCount())
        return 0;
    return tape_[std::size_t(n - 1)].StepFlag;
}

qint16 AnnouncementTape::GetSoundFlag(qint32 n) const
{
    if (n < 1 || n > TapeCount())
        return 0;
    return tape_[std::size_t(n - 1)].SoundFlag;
}

void AnnouncementTape::ReleaseVoiceEngine()
{
    if (engine_)
        engine_->release();
    engine_.reset();
}

} // namespace velodna
