#pragma once
// "音声の調節": the voice engine's own adjustment dialog, opened from the
// console's "調整" button.
#include "sound/ReadingOverrides.h"
#include "sound/VoiceSettings.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velodna {

class OpenJTalkEngine;
class PronunciationProbe;
class VoiceEngine;

class VoiceAdjustDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit VoiceAdjustDialog(OpenJTalkEngine& engine, QWidget* parent = nullptr);
    ~VoiceAdjustDialog() override;

    // Shows the dialog modally for the tape's engine; nothing happens for an
    // engine that is not available.
    static void showFor(VoiceEngine* engine, QWidget* parent);
    static QString sampleSentence();

    // The values the controls hold now.
    VoiceSettings chosen() const;

    // The text whose reading is shown (the sample sentence until set or when
    // set empty), and the reading-override file it is read with; the dialog
    // names that file and keeps a copy of its overrides.
    void setReadingText(const QString& text);
    void setReadings(const ReadingsFile& readings);
    // Where the tape stands (the announcement the next step speaks); hidden
    // when empty.
    void setTapePosition(const QString& text);
    // The text as the synthesiser gets it: the overrides applied, line ends
    // as spaces.
    QString spokenText() const;

    void accept() override;
    void reject() override;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void createWidgets();
    void connectWidgets();
    void loadValues();
    void preview();
    // Shows the rewritten text now and asks the synthesiser for its
    // pronunciation.
    void updateReading();

    OpenJTalkEngine& engine_;
    VoiceSettings original_;
    QComboBox* voice_ = nullptr;
    QDoubleSpinBox* speed_ = nullptr;
    QDoubleSpinBox* pitch_ = nullptr;
    QDoubleSpinBox* volume_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPlainTextEdit* readingText_ = nullptr;
    QPlainTextEdit* rewritten_ = nullptr;
    QPlainTextEdit* pronunciation_ = nullptr;
    QLabel* readingsNote_ = nullptr;
    QLabel* tapePosition_ = nullptr;

    ReadingOverrides overrides_;
    PronunciationProbe* probe_ = nullptr;
    QTimer typing_; // waits for a pause in typing before asking again
};

} // namespace velodna
