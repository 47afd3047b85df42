#include "sound/ui/VoiceAdjustDialog.h"

#include "sound/OpenJTalkEngine.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velodna {

namespace {
QDoubleSpinBox* spinBox(double lo, double hi, double step, int decimals)
{
    auto* box = new QDoubleSpinBox;
    box->setRange(lo, hi);
    box->setSingleStep(step);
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
} // namespace

VoiceAdjustDialog::VoiceAdjustDialog(OpenJTalkEngine& engine, QWidget* parent)
    : QDialog(parent), engine_(engine), original_(engine.settings())
{
    createWidgets();
    connectWidgets();
    loadValues();
}

void VoiceAdjustDialog::showFor(VoiceEngine* engine, QWidget* parent)
{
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

    preview_ = new QPushButton(QString::fromUtf8("試聴"));
    ok_ = new QPushButton(QString::fromUtf8("OK"));
    cancel_ = new QPushButton(QString::fromUtf8("キャンセル"));
    for (QPushButton* b : {preview_, ok_, cancel_})
        b->setAccessibleName(b->text());
    ok_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void VoiceAdjustDialog::connectWidgets()
{
    connect(preview_, &QPushButton::clicked, this, &VoiceAdjustDialog::preview);
    connect(ok_, &QPushButton::clicked, this, &VoiceAdjustDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &VoiceAdjustDialog::reject);
}

void VoiceAdjustDialog::loadValues()
{
    const QString active = engine_.activeVoice();
    for (const QString& path : engine_.voices())
        voice_->addItem(QFileInfo(path).completeBaseName(), path);
    voice_->setCurrentIndex(std::max(0, voice_->findData(active)));
    speed_->setValue(original_.speed);
    pitch_->setValue(original_.pitch);
    volume_->setValue(original_.volumeDb);
}

VoiceSettings VoiceAdjustDialog::chosen() const
{
    VoiceSettings s;
    s.voicePath = voice_->currentData().toString();
    s.speed = speed_->value();
    s.pitch = pitch_->value();
    s.volumeDb = volume_->value();
    return s;
}

void VoiceAdjustDialog::preview()
{
    // The sample is spoken with the values on screen; they are only kept if
    // the dialog is closed with OK.
    engine_.setSettings(chosen(), false);
    engine_.speak(sampleSentence());
}

void VoiceAdjustDialog::accept()
{
    engine_.stop();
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
    engine_.setSettings(original_, false);
    QDialog::reject();
}

} // namespace velodna
