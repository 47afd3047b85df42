/*
 * Lets the user try voice settings by ear and see how a sentence will be read. The constructor
 * builds the controls, connects them and then loads the values, in that order. chosen() collects
 * the controls; preview() gives the result to the engine unsaved, accept() also asks for it to be
 * saved, and reject() gives back original_. In the reading part, the typed text passes through
 * overrides_ into rewritten_ and on to probe_, whose answer fills pronunciation_ later. The
 * typing_ timer keeps fast typing from starting a request per keystroke.
 */
#include "sound/ui/VoiceAdjustDialog.h"

#include "sound/OpenJTalkEngine.h"
#include "sound/PronunciationProbe.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velodna {

namespace {
QDoubleSpinBox* spinBox(double lo, double hi, double step, int decimals)
{
    auto* box = new QDoubleSpinBox;
    box->setRange(lo, hi);
    box->setSingleStep(step);
    // Values set later are rounded to this many places: a stored speed of 1.234 is shown, and
    // returned by chosen(), as 1.23.
    box->setDecimals(decimals);
    return box;
}

// The label's caption, and the same words (without the colon) as the
// control's accessible name.
QLabel* labelFor(QWidget* control, const QString& caption)
{
    auto* label = new QLabel(caption);
    label->setBuddy(control);
    label->setAccessibleName(caption);
    QString name = caption;
    if (name.endsWith(u'：'))
        name.chop(1);
    control->setAccessibleName(name);
    return label;
}

QPlainTextEdit* textBox(bool readOnly, int lines)
{
    auto* box = new QPlainTextEdit;
    box->setReadOnly(readOnly);
    // Tab moves on to the next control instead of typing a tab, so the keyboard cannot get stuck
    // here.
    box->setTabChangesFocus(true);
    box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 12);
    return box;
}

constexpr int kTypingPauseMs = 400;
} // namespace

// The engine is held by reference and must outlive the dialog. original_ is copied before a
// preview can change the engine, since reject() restores from it.
VoiceAdjustDialog::VoiceAdjustDialog(OpenJTalkEngine& engine, QWidget* parent)
    : QDialog(parent), engine_(engine), original_(engine.settings())
{
    createWidgets();
    connectWidgets();
    // Comes after connecting, so that the sample text set here runs the textChanged handler and
    // fills rewritten_.
    loadValues();
}

VoiceAdjustDialog::~VoiceAdjustDialog() = default;

void VoiceAdjustDialog::showFor(VoiceEngine* engine, QWidget* parent)
{
    // The cast gives null for a null pointer and for other kinds of engine alike, so one test
    // covers both.
    auto* ours = dynamic_cast<OpenJTalkEngine*>(engine);
    if (!ours || !ours->available())
        return;
    VoiceAdjustDialog dialog(*ours, parent);
    dialog.exec();
}

QString VoiceAdjustDialog::sampleSentence()
{
    return QString::fromUtf8("毎度ご乗車ありがとうございます。次は、市役所前です。");
}

void VoiceAdjustDialog::createWidgets()
{
    setWindowTitle(QString::fromUtf8("音声の調節"));
    setAccessibleName(windowTitle());

    voice_ = new QComboBox;
    speed_ = spinBox(VoiceSettings::kMinSpeed, VoiceSettings::kMaxSpeed, 0.1, 2);
    pitch_ = spinBox(VoiceSettings::kMinPitch, VoiceSettings::kMaxPitch, 0.5, 1);
    volume_ = spinBox(VoiceSettings::kMinVolumeDb, VoiceSettings::kMaxVolumeDb, 1.0, 1);

    auto* form = new QFormLayout;
    form->addRow(labelFor(voice_, QString::fromUtf8("声：")), voice_);
    form->addRow(labelFor(speed_, QString::fromUtf8("速さ：")), speed_);
    form->addRow(labelFor(pitch_, QString::fromUtf8("高さ（半音）：")), pitch_);
    form->addRow(labelFor(volume_, QString::fromUtf8("音量（dB）：")), volume_);

    readingText_ = textBox(false, 3);
    rewritten_ = textBox(true, 3);
    pronunciation_ = textBox(true, 4);
    readingsNote_ = new QLabel;
    readingsNote_->setWordWrap(true);
    readingsNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tapePosition_ = new QLabel;
    tapePosition_->setWordWrap(true);
    tapePosition_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tapePosition_->hide();
    auto* readingBox = new QGroupBox(QString::fromUtf8("読み方の確認"));
    readingBox->setAccessibleName(readingBox->title());
    auto* readingForm = new QFormLayout(readingBox);
    readingForm->addRow(tapePosition_);
    readingForm->addRow(labelFor(readingText_, QString::fromUtf8("文：")), readingText_);
    readingForm->addRow(labelFor(rewritten_, QString::fromUtf8("読み替え後：")), rewritten_);
    readingForm->addRow(labelFor(pronunciation_, QString::fromUtf8("読み：")), pronunciation_);
    readingForm->addRow(readingsNote_);

    preview_ = new QPushButton(QString::fromUtf8("試聴"));
    ok_ = new QPushButton(QString::fromUtf8("OK"));
    cancel_ = new QPushButton(QString::fromUtf8("キャンセル"));
    for (QPushButton* b : {preview_, ok_, cancel_})
        b->setAccessibleName(b->text());
    // Enter in a spin box presses OK, while in the editable text box it starts a new line.
    ok_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);

    // Installing the layout on the dialog makes it the parent of the widgets created above without
    // one, so they are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(readingBox);
    layout->addLayout(buttons);
    setMinimumWidth(520);
}

void VoiceAdjustDialog::connectWidgets()
{
    connect(preview_, &QPushButton::clicked, this, &VoiceAdjustDialog::preview);
    connect(ok_, &QPushButton::clicked, this, &VoiceAdjustDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &VoiceAdjustDialog::reject);

    probe_ = new PronunciationProbe(engine_, this);
    connect(probe_, &PronunciationProbe::finished, this, [this](const QString& pronunciation) {
        pronunciation_->setPlainText(pronunciation.isEmpty()
                                         ? QString::fromUtf8("（合成器から読みを得られませんでした）")
                                         : pronunciation);
    });
    typing_.setSingleShot(true);
    // A change restarts the timer, so the probe runs 400 ms after the last one.
    typing_.setInterval(kTypingPauseMs);
    connect(&typing_, &QTimer::timeout, this, &VoiceAdjustDialog::updateReading);
    connect(readingText_, &QPlainTextEdit::textChanged, this, [this] {
        rewritten_->setPlainText(spokenText());
        // The synthesiser is only asked about what is on the screen.
        if (isVisible())
            typing_.start();
    });
}

void VoiceAdjustDialog::loadValues()
{
    // The voice in use, rather than original_.voicePath, is looked up, as an empty path there
    // stands for the first voice found.
    const QString active = engine_.activeVoice();
    for (const QString& path : engine_.voices())
        voice_->addItem(QFileInfo(path).completeBaseName(), path);
    // findData gives -1 for a voice not in the list, and the first entry is taken then. With an
    // empty list nothing is selected and chosen() returns an empty path.
    voice_->setCurrentIndex(std::max(0, voice_->findData(active)));
    speed_->setValue(original_.speed);
    pitch_->setValue(original_.pitch);
    volume_->setValue(original_.volumeDb);
    readingText_->setPlainText(sampleSentence());
    setReadings(ReadingsFile());
}

void VoiceAdjustDialog::setReadingText(const QString& text)
{
    readingText_->setPlainText(text.isEmpty() ? sampleSentence() : text);
}

void VoiceAdjustDialog::setTapePosition(const QString& text)
{
    tapePosition_->setText(text);
    tapePosition_->setAccessibleName(text);
    tapePosition_->setVisible(!text.isEmpty());
}

void VoiceAdjustDialog::setReadings(const ReadingsFile& readings)
{
    // A copy, so readings need not outlive the call; later changes to the file show only after
    // another call.
    overrides_ = readings.overrides();
    const QString path = readings.path().isEmpty()
                             ? QString()
                             : QDir::toNativeSeparators(QFileInfo(readings.path()).absoluteFilePath());
    const ReadingsReadResult& read = readings.lastRead();
    QString note;
    if (path.isEmpty())
        note = QString::fromUtf8(
            "読み替えファイル：なし（系統を設定すると放送用データのフォルダーの readings.txt を使います）");
    else if (read.missing)
        note = QString::fromUtf8("読み替えファイル：なし（%1）").arg(path);
    else if (!read.fileError.isEmpty())
        note = QString::fromUtf8("読み替えファイル：%1 を使えません。%2").arg(path, read.fileError);
    else {
        note = QString::fromUtf8("読み替えファイル：%1（%2 件）").arg(path).arg(overrides_.size());
        if (!read.lineErrors.empty())
            note += QString::fromUtf8("、読めない行 %1 行").arg(read.lineErrors.size());
    }
    readingsNote_->setText(note);
    readingsNote_->setAccessibleName(note);
    // The text itself has not changed, so textChanged does not fire and the rewritten text must be
    // refreshed here.
    rewritten_->setPlainText(spokenText());
    if (isVisible())
        updateReading();
}

QString VoiceAdjustDialog::spokenText() const
{
    QString text = readingText_->toPlainText();
    text.replace(u'\n', u' ');
    return overrides_.apply(text);
}

void VoiceAdjustDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A text set before the dialog was visible did not start the timer, so the first request is
    // made here.
    updateReading();
}

void VoiceAdjustDialog::updateReading()
{
    // Drops a pending timer, which would only ask for the same text again.
    typing_.stop();
    rewritten_->setPlainText(spokenText());
    pronunciation_->setPlainText(QString::fromUtf8("（調べています…）"));
    probe_->start(spokenText());
}

VoiceSettings VoiceAdjustDialog::chosen() const
{
    VoiceSettings s;
    // The item's data is the full path; the text on screen is just the base name.
    s.voicePath = voice_->currentData().toString();
    s.speed = speed_->value();
    s.pitch = pitch_->value();
    s.volumeDb = volume_->value();
    return s;
}

void VoiceAdjustDialog::preview()
{
    // The text of "文：" is spoken as the tape would speak it, with the
    // values on screen; they are only kept if the dialog is closed with OK.
    engine_.setSettings(chosen(), false);
    const QString text = spokenText();
    engine_.speak(text.trimmed().isEmpty() ? sampleSentence() : text);
}

void VoiceAdjustDialog::accept()
{
    engine_.stop();
    // A failed save brings up a warning, and the dialog still closes as accepted.
    if (!engine_.setSettings(chosen(), true)) {
        QMessageBox::warning(
            this, windowTitle(),
            QString::fromUtf8("音声の設定を保存できませんでした。\n%1").arg(engine_.settingsPath()));
    }
    QDialog::accept();
}

void VoiceAdjustDialog::reject()
{
    engine_.stop();
    // Undoes what previews may have set, without asking for a save, as previews made none. Escape
    // and the window's close button end here too.
    engine_.setSettings(original_, false);
    QDialog::reject();
}

} // namespace velodna
