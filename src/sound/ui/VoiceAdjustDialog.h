#pragma once
// "音声の調節": the voice engine's own adjustment dialog, opened from the
// console's "調整" button.
#include "sound/VoiceSettings.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace velodna {

class OpenJTalkEngine;
class VoiceEngine;

class VoiceAdjustDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit VoiceAdjustDialog(OpenJTalkEngine& engine, QWidget* parent = nullptr);

    // Shows the dialog modally for the tape's engine; nothing happens for an
    // engine that is not available.
    static void showFor(VoiceEngine* engine, QWidget* parent);
    static QString sampleSentence();

    // The values the controls hold now.
    VoiceSettings chosen() const;

    void accept() override;
    void reject() override;

  private:
    void createWidgets();
    void connectWidgets();
    void loadValues();
    void preview();

    OpenJTalkEngine& engine_;
    VoiceSettings original_;
    QComboBox* voice_ = nullptr;
    QDoubleSpinBox* speed_ = nullptr;
    QDoubleSpinBox* pitch_ = nullptr;
    QDoubleSpinBox* volume_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace velodna
