#pragma once
// The three windows, the sound channels and the announcement tape of one run,
// put together in the order the panel's start-up asks for them.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace velodna {

class AnnouncementTape;
class FirstFrameQueue;
class OpenJTalkEngine;
class Form1;
class PanelFullScreen;
class PanelMenu;
class frmCtl;
class frmOption;
class MediaBackend;
class SoundChannels;
class VideoExporter;
class VoiceAdjustDialog;

class Application : public QObject {
    Q_OBJECT
  public:
    Application();
    ~Application() override;

    // The start-up, in order: the panel's load step (which brings up the
    // options and the console and reads the settings file), the panel shown
    // (full screen when it was so at the last exit), then the work that waits
    // for its first frame. exitAtFirstFrame, when given, is that work's first
    // entry: the start-up measurement ends the program there.
    void start(std::function<void()> exitAtFirstFrame = {});
    // The load step alone: every window built and the settings file read,
    // the panel never shown. For pictures of the panel made without a screen.
    void startWithoutShowing();

    Form1* panel() const { return panel_.get(); }
    frmOption* options() const { return options_.get(); }
    frmCtl* console() const { return console_.get(); }
    AnnouncementTape* tape() const { return tape_.get(); }
    PanelFullScreen* fullScreen() const { return fullScreen_.get(); }
    PanelMenu* panelMenu() const { return panelMenu_; }
    // The panel menu's video export; made by start().
    VideoExporter* videoExporter() const { return videoExporter_; }
    MediaBackend* media() const { return media_.get(); }

    // Ends the program as a confirmed exit does, settings saved, without the
    // question: the end asked for from outside (SIGTERM at logout).
    void endWithoutAsking();
    // Brings the console to the front and gives it the focus, for a second
    // start on the same settings file.
    void raiseConsole();

    // Options apply step: labels, cell and stop-name colours, backlight.
    void SetProp();
    // Option defaults and built-in pictures, then the apply step.
    void SetDefaultProp();

  private:
    frmOption& ensureOptions();
    frmCtl& ensureConsole();
    // The panel's load step.
    void load();
    // What waits for the panel's first frame.
    void queueAfterFirstFrame();
    // Full screen again on the screen it covered at the last exit.
    void restoreView();
    void saveView();
    // Decodes the sound files of the options in the background (a MIDI file
    // takes tens of milliseconds to render), so a key plays its sound at once.
    void prepareSounds();

    std::unique_ptr<MediaBackend> media_;
    std::unique_ptr<SoundChannels> channels_;
    std::unique_ptr<Form1> panel_;
    // Holds the panel while it is full screen, so it goes before the panel.
    std::unique_ptr<PanelFullScreen> fullScreen_;
    PanelMenu* panelMenu_ = nullptr; // owned by the panel
    VideoExporter* videoExporter_ = nullptr; // owned by the menu's action
    std::unique_ptr<frmOption> options_;
    std::unique_ptr<frmCtl> console_;
    std::unique_ptr<AnnouncementTape> tape_;
    // Owned by the tape, which releases it at shutdown.
    QPointer<OpenJTalkEngine> engine_;
    FirstFrameQueue* firstFrame_ = nullptr; // owned by the panel
};

} // namespace velodna
