#pragma once
// The three windows, the sound channels and the announcement tape of one run,
// put together in the order the panel's start-up asks for them.
#include <QObject>
#include <QPointer>
#include <memory>

namespace velodna {

class AnnouncementTape;
class OpenJTalkEngine;
class Form1;
class frmCtl;
class frmOption;
class MediaBackend;
class SoundChannels;
class VoiceAdjustDialog;

class Application : public QObject {
    Q_OBJECT
public:
    Application();
    ~Application() override;

    // Runs the panel's load step and shows the panel.
    void start();

    Form1* panel() const { return panel_.get(); }
    frmOption* options() const { return options_.get(); }
    frmCtl* console() const { return console_.get(); }
    AnnouncementTape* tape() const { return tape_.get(); }

    // Options apply step: labels, cell and stop-name colours, backlight.
    void SetProp();
    // Option defaults and built-in pictures, then the apply step.
    void SetDefaultProp();

private:
    frmOption& ensureOptions();
    frmCtl& ensureConsole();

    std::unique_ptr<MediaBackend> media_;
    std::unique_ptr<SoundChannels> channels_;
    std::unique_ptr<Form1> panel_;
    std::unique_ptr<frmOption> options_;
    std::unique_ptr<frmCtl> console_;
    std::unique_ptr<AnnouncementTape> tape_;
    // Owned by the tape, which releases it at shutdown.
    QPointer<OpenJTalkEngine> engine_;
};

} // namespace velodna
