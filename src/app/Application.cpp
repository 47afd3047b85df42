#include "app/Application.h"

#include "app/AfterFirstFrame.h"
#include "app/VideoExportDialog.h"
#include "app/ViewSettings.h"

#include "common/AppInfo.h"
#include "common/PanelCells.h"
#include "console/ui/frmCtl.h"
#include "options/ApplyOptions.h"
#include "options/InstalledDemo.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"
#include "panel/ui/FullScreen.h"
#include "panel/ui/PanelImage.h"
#include "sound/AnnouncementTape.h"
#include "sound/AudioModule.h"
#include "sound/OpenJTalkEngine.h"
#include "sound/SoundChannels.h"
#include "sound/StaleSpeechFolders.h"
#include "sound/ui/VoiceAdjustDialog.h"
#include "stopname/GlyphSource.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace velodna {

Application::Application()
    : media_(makeDeviceMediaBackend()), channels_(std::make_unique<SoundChannels>(*media_)),
      panel_(std::make_unique<Form1>()), fullScreen_(std::make_unique<PanelFullScreen>(panel_.get()))
{
    panelMenu_ = new PanelMenu(panel_.get(), fullScreen_.get());
    // Watching from here, before anything else watches the panel.
    firstFrame_ = new FirstFrameQueue(panel_.get());
}

Application::~Application()
{
    // The tape reports to the console, so it goes first.
    tape_.reset();
    console_.reset();
    options_.reset();
}

frmOption& Application::ensureOptions()
{
    // The dialog's pages are made when it is first shown or a control is
    // first read: the start-up only needs its values, and the panel appears
    // sooner without them.
    if (!options_)
        options_ = std::make_unique<frmOption>(nullptr, frmOption::Controls::OnFirstShow);
    return *options_;
}

frmCtl& Application::ensureConsole()
{
    if (!console_) {
        frmOption& options = ensureOptions();
        console_ = std::make_unique<frmCtl>(panel_.get(), &options, channels_.get());
        OpenJTalkEngine::Config voice;
        voice.warmAtCreate = false;
        auto engine = std::make_unique<OpenJTalkEngine>(voice, makeDeviceSpeechOutput());
        OpenJTalkEngine* enginePtr = engine.get();
        engine_ = enginePtr;
        tape_ = std::make_unique<AnnouncementTape>(
            *channels_, [this]() -> const OptionSet& { return options_->options(); }, *console_,
            std::move(engine));
        tape_->setAdjustDialogHook([this, enginePtr] {
            VoiceAdjustDialog dialog(*enginePtr, console_.get());
            dialog.setTapePosition(tape_->positionText());
            dialog.setReadingText(tape_->currentText());
            dialog.setReadings(tape_->readings());
            dialog.exec();
        });
        console_->setTape(tape_.get());
        // The ticket page sizes the console's preview and fills its company
        // list; the options layer knows the console only through these.
        options.resizePreview = [this](const QSize& size) {
            if (console_)
                console_->setPreviewSize(size);
        };
        options.companyList = [this]() -> QComboBox* { return console_ ? console_->Combo1 : nullptr; };
        connect(options_.get(), &frmOption::okClicked, this, [this] { SetProp(); });
        // The channels and the voice engine are already released when this runs.
        console_->onShutdown = [this] {
            saveView();
            SaveIni(*panel_, *options_, linkConsole(*console_));
            // Every event loop ends, a dialog's or a scroll's among them, and
            // no window is asked to close first (the console would ask again).
            QCoreApplication::exit(0);
        };
        panel_->setConsole(console_.get());
        console_->Form_Load();
    }
    return *console_;
}

void Application::endWithoutAsking()
{
    if (console_)
        console_->endWithoutAsking();
    else
        QCoreApplication::exit(0);
}

void Application::raiseConsole()
{
    if (!console_ || console_->ended())
        return;
    console_->show();
    console_->raise();
    console_->activateWindow();
}

void Application::SetDefaultProp()
{
    frmOption& options = ensureOptions();
    // The options start at the settings list's defaults.
    OptionSet o = options.options();
    // An installed copy's first run opens on the demo installed with it; a
    // settings file, once written, replaces all of this.
    if (const QString data = installedDataFolder();
        !data.isEmpty() && !QFileInfo::exists(settingsReadPath(iniEnvironment())))
        o = withInstalledDemo(o, QDir(data).filePath(QStringLiteral("demo")));
    options.setOptions(o);
    panel_->setPicture(panel_->imgRes(0));
    panel_->imgRes(1) = panel_->imgRes(0);
    panel_->imgRes(2) = panel_->imgRes(0);
    SetProp();
    // The plug-in sizes the console's preview and fills its company list,
    // so it is queried once SetProp has made the console. A settings file's
    // plug-in is queried as the file is applied; the defaults name none.
    options.SetPlgin(o.txtSeiriPlgDir);
}

namespace {

// The apply step's target: the panel window, its cells and labels, the
// stop-name strip and the console's backlight switch.
class PanelApplyTarget : public ApplyTarget {
  public:
    PanelApplyTarget(Form1& panel, frmCtl& console) : panel_(panel), console_(console) {}

    void setLabelsVisible(bool visible) override { panel_.setLabelsVisible(visible); }
    void SeirikenNumSet(qint16 style, qint16 leadingZero) override
    {
        panel_.SeirikenNumSet(style, leadingZero);
    }
    void setLabelColour(Colour colour) override { panel_.setLabelColour(colour); }
    void setFareCellColours(const CellColours& colours) override { panel_.setCellColours(colours); }
    void setClockCellColours(const CellColours& colours) override { panel_.setClockCellColours(colours); }
    void setStopNameStyle(Colour back, Colour fore, qint16 fontMode, bool bold) override
    {
        panel_.setStopNameStyle(back, fore, fontMode, bold);
    }
    void switchBacklight(int index) override { console_.Option4_Click(index); }

  private:
    Form1& panel_;
    frmCtl& console_;
};

} // namespace

void Application::SetProp()
{
    const OptionSet& o = ensureOptions().options();
    // At start-up this is the console's first use; its load touches none of
    // what is applied here.
    frmCtl& console = ensureConsole();
    PanelApplyTarget target(*panel_, console);
    velodna::SetProp(o, console.backlightIndex(), target);
    // At start-up the sounds wait for the panel's first frame.
    if (firstFrame_->started())
        prepareSounds();
}

void Application::prepareSounds()
{
    if (!options_)
        return;
    const auto& sounds = options_->options().txtSelectSound;
    media_->prepare(QStringList(sounds.begin(), sounds.end()));
}

void Application::load()
{
    // 1. Every fare cell blank.
    panel_->ResetAllDegit();
    // 2. The option defaults and the built-in pictures, applied: the first
    //    use of the options dialog and of the console, which makes both.
    SetDefaultProp();
    // 3, 4. The console shown and brought to the top.
    frmCtl& console = ensureConsole();
    console.show();
    console.raise();
    // 5, 6. The panel at the screen's top-left, the console at its bottom-right.
    panel_->placeOnScreen(&console);
    // 7, 8. The panel's shape, and a repaint.
    panel_->shapeWindow();
    // 9. The settings file, read, then applied once.
    applySettings(LoadIni(), *panel_, ensureOptions(), linkConsole(console), [this] { SetProp(); });
}

void Application::start(std::function<void()> exitAtFirstFrame)
{
    load();
    if (!videoExporter_)
        videoExporter_ = new VideoExporter(*this, panelMenu_->exportVideoAction());
    panel_->show();
    restoreView();
    if (exitAtFirstFrame)
        firstFrame_->add(std::move(exitAtFirstFrame));
    queueAfterFirstFrame();
}

void Application::startWithoutShowing()
{
    load();
}

void Application::queueAfterFirstFrame()
{
    // The voice engine has decided at the console's load whether the tape
    // can speak; the synthesiser that waits for the first announcement
    // starts now, and the sound device layer is loaded (the device itself
    // opens on the first sound), so the first key sound does not wait.
    firstFrame_->add([this] {
        if (engine_)
            engine_->warmUp();
        loadAudioModule();
        prepareSounds();
        if (console_)
            console_->ensureDigitLists();
    });
    // Folders earlier versions left in the temporary folder: the first start
    // after an update may find thousands.
    firstFrame_->add([] { removeStaleSpeechFolders(QDir::tempPath()); });
    // The stop-name faces are read, and a missing one reported, once the
    // panel is on the screen (a name drawn earlier reads them on first use).
    // Last: the box waits for the user. It stands over the panel, whose
    // strip lacks the face.
    firstFrame_->add([this] {
        const QString glyphWarning = glyphSourceWarning();
        if (!glyphWarning.isEmpty())
            QMessageBox::warning(panel_.get(), QString::fromLatin1(kAppTitle), glyphWarning);
    });
}

void Application::restoreView()
{
    const ViewSettings view = readViewSettings(viewSettingsReadPath(iniEnvironment()));
    if (!view.fullScreen)
        return;
    QScreen* target = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == view.screenName)
            target = s;
    // A screen that is gone, or now too small, leaves the panel in its window.
    fullScreen_->enter(target);
}

void Application::saveView()
{
    ViewSettings view;
    view.fullScreen = fullScreen_->isActive();
    if (QScreen* s = fullScreen_->screen())
        view.screenName = s->name();
    // The settings file keeps the panel's place in its window, so it is
    // written once the panel is back there.
    fullScreen_->leave();
    // A program never put full screen gets no file of ours. A folder that
    // cannot take the file has already refused the settings file, and said so.
    const QString path = viewSettingsWritePath(iniEnvironment());
    if (view.fullScreen || QFileInfo::exists(path))
        (void)writeViewSettings(path, view);
}

} // namespace velodna
