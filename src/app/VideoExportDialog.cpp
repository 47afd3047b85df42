/*
 * Collects the choices for a video run in a dialog, then runs the program again as a child with
 * those choices as its command line. openDialog fills the form, accept lets it close only with
 * choices that can be run, and the dialog's finished signal hands the request to start. From there
 * the child's output drives readProgress and its end drives ended, which closes the progress
 * dialog and reports the result. process_ is the shared state: it is set while a run is under way,
 * and running() and the cancel handler go by it.
 */
#include "app/VideoExportDialog.h"

#include "app/Application.h"
#include "common/AppInfo.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "panel/ui/FullScreen.h"
#include "reslib/ui/QVP4Res.h"
#include "video/MediaProbe.h"
#include "video/VideoEncoder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>

namespace velodna {

namespace {

// How long a cancelled child has to remove its file before it is killed.
constexpr int kCancelGraceMs = 10000;

// The word given after --codec. Whatever is not VP9 becomes h264, which is also the request's
// default.
QString codecName(VideoCodec c)
{
    return c == VideoCodec::Vp9Opus ? QStringLiteral("vp9") : QStringLiteral("h264");
}

QString fileFilter(VideoCodec c)
{
    return c == VideoCodec::Vp9Opus ? QStringLiteral("WebM 動画 (*.webm)")
                                    : QStringLiteral("MP4 動画 (*.mp4)");
}

// Builds the child's command line from the request. Each option and its value are separate list
// entries, so a path with spaces needs no quoting.
QStringList arguments(const VideoExportRequest& r)
{
    QStringList a{QStringLiteral("--export-video"), r.outputFile, QStringLiteral("--route"), r.route};
    if (!r.section.isEmpty())
        a << QStringLiteral("--section") << r.section;
    // The range is left out when it covers the whole section. First 3 and last 7 give "3-7", first
    // 1 and last 7 give "1-7", and first 3 with last 0 gives "3", a run from stop 3 to the route's
    // end.
    if (r.firstStop > 1 || r.lastStop > 0)
        a << QStringLiteral("--stops")
          << (r.lastStop > 0 ? QStringLiteral("%1-%2").arg(r.firstStop).arg(r.lastStop)
                             : QString::number(r.firstStop));
    // The dwell goes over in seconds with three decimals, so no millisecond is lost: 1250 becomes
    // "1.250". QString::number writes a point whatever the locale.
    a << QStringLiteral("--fps") << QString::number(r.fps) << QStringLiteral("--scale")
      << QString::number(r.scale) << QStringLiteral("--dwell") << QString::number(r.dwellMs / 1000.0, 'f', 3)
      << QStringLiteral("--codec") << codecName(r.codec);
    if (r.tape)
        a << QStringLiteral("--tape");
    // Without this option the child uses the folder from the options it reads itself.
    if (r.fareFolderGiven)
        a << QStringLiteral("--fare-folder") << r.fareFolder;
    return a;
}

// Rounds to tenths before splitting, so that a carry reaches the minutes: 59.96 seconds become 600
// tenths and read 1分0.0秒, not 0分60.0秒.
QString lengthText(double seconds)
{
    const qint64 tenths = qint64(std::llround(seconds * 10));
    return QStringLiteral("%1分%2.%3秒").arg(tenths / 600).arg(tenths / 10 % 60).arg(tenths % 10);
}

} // namespace

VideoExportDialog::VideoExportDialog(QWidget* parent)
    : QDialog(parent), file(new QLineEdit(this)), route(new QLineEdit(this)), section(new QLineEdit(this)),
      firstStop(new QSpinBox(this)), lastStop(new QSpinBox(this)), fps(new QSpinBox(this)),
      scale(new QSpinBox(this)), dwell(new QDoubleSpinBox(this)),
      tape(new QCheckBox(QStringLiteral("テープで案内し、案内に合わせて進める"), this)),
      codec(new QComboBox(this)), problem(new QLabel(this))
{
    setObjectName(QStringLiteral("VideoExportDialog"));
    setWindowTitle(QStringLiteral("動画に書き出す"));

    auto* browseButton = new QPushButton(QStringLiteral("参照..."), this);
    // The validators keep out everything but digits yet let an empty text through. For the route
    // accept catches that; an empty section is valid and means 1, as its placeholder shows.
    route->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), route));
    section->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), section));
    section->setPlaceholderText(QStringLiteral("1"));
    firstStop->setRange(1, 999);
    lastStop->setRange(0, 999);
    // A spin box shows this text in place of its minimum, so it stands for 0 only as long as the
    // range starts there.
    lastStop->setSpecialValueText(QStringLiteral("最後まで"));
    fps->setRange(1, 120);
    scale->setRange(1, 8);
    dwell->setRange(0, 600);
    // One decimal limits the dwell to steps of 100 ms: a request with 1230 ms comes back from
    // request() as 1200.
    dwell->setDecimals(1);
    dwell->setSuffix(QStringLiteral(" 秒"));
    // The order of the two entries counts: setRequest and request() take index 1 as VP9 and any
    // other as H.264.
    codec->addItem(QStringLiteral("H.264 と AAC (MP4)"));
    codec->addItem(QStringLiteral("VP9 と Opus (WebM)"));
    problem->setStyleSheet(QStringLiteral("color: #b00000"));
    problem->setWordWrap(true);
    problem->hide();

    // Gives each control the name a screen reader speaks and a fixed object name. The spoken names
    // are Japanese and must be read as UTF-8; the object names are plain ASCII.
    const struct {
        QWidget* w;
        const char* name;
        const char* objectName;
    } names[] = {
        {file, "出力ファイル", "TxtVideoFile"},
        {browseButton, "出力ファイルを選ぶ", "CmdVideoBrowse"},
        {route, "系統", "TxtVideoRoute"},
        {section, "区間", "TxtVideoSection"},
        {firstStop, "最初の停留所", "SpnVideoFirstStop"},
        {lastStop, "最後の停留所", "SpnVideoLastStop"},
        {fps, "毎秒のコマ数", "SpnVideoFps"},
        {scale, "拡大", "SpnVideoScale"},
        {dwell, "停留所ごとの時間", "SpnVideoDwell"},
        {tape, "テープ", "ChkVideoTape"},
        {codec, "形式", "CboVideoCodec"},
        {problem, "入力の誤り", "LblVideoProblem"},
    };
    for (const auto& n : names) {
        n.w->setAccessibleName(QString::fromUtf8(n.name));
        n.w->setObjectName(QString::fromLatin1(n.objectName));
    }

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browseButton);
    auto* stopsRow = new QHBoxLayout;
    stopsRow->addWidget(firstStop);
    stopsRow->addWidget(new QLabel(QStringLiteral("から"), this));
    stopsRow->addWidget(lastStop);
    stopsRow->addStretch();

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("書き出す"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("CmdVideoExport"));
    ok->setAccessibleName(ok->text());
    cancel->setAccessibleName(cancel->text());
    ok->setDefault(true);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("出力ファイル"), fileRow);
    form->addRow(QStringLiteral("系統"), route);
    form->addRow(QStringLiteral("区間"), section);
    form->addRow(QStringLiteral("停留所"), stopsRow);
    form->addRow(QStringLiteral("毎秒のコマ数"), fps);
    form->addRow(QStringLiteral("拡大"), scale);
    form->addRow(QStringLiteral("停留所ごとの時間"), dwell);
    form->addRow(QString(), tape);
    form->addRow(QStringLiteral("形式"), codec);
    form->addRow(problem);
    form->addRow(buttons);

    askPath = [](QWidget* owner, const QString& filter, const QString& startPath) {
        return Qv3SaveFileDlg(owner, filter, startPath, QStringLiteral("動画に書き出す"));
    };
    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    connect(codec, &QComboBox::currentIndexChanged, this, [this] { codecChanged(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &VideoExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &VideoExportDialog::reject);

    // The starting values come from the request's own defaults, so the form and the command line
    // structure cannot drift apart.
    setRequest(VideoExportRequest{});
}

void VideoExportDialog::setRequest(const VideoExportRequest& r)
{
    // Without the blocker a change of index would run codecChanged, which could rewrite the ending
    // of the file name set on the next line.
    const QSignalBlocker block(codec);
    file->setText(QDir::toNativeSeparators(r.outputFile));
    route->setText(r.route);
    section->setText(r.section);
    firstStop->setValue(r.firstStop);
    lastStop->setValue(r.lastStop);
    fps->setValue(r.fps);
    scale->setValue(r.scale);
    dwell->setValue(r.dwellMs / 1000.0);
    tape->setChecked(r.tape);
    codec->setCurrentIndex(r.codec == VideoCodec::Vp9Opus ? 1 : 0);
}

// Reads the form back into a request. The fare and tape folders have no control here, so they stay
// marked as not given; start fills in the fare folder.
VideoExportRequest VideoExportDialog::request() const
{
    VideoExportRequest r;
    r.outputFile = QDir::fromNativeSeparators(file->text().trimmed());
    r.route = route->text();
    r.section = section->text();
    r.firstStop = firstStop->value();
    r.lastStop = lastStop->value();
    r.fps = fps->value();
    r.scale = scale->value();
    // Rounded rather than cut off, since most decimal fractions have no exact binary form and
    // could otherwise come out a millisecond short.
    r.dwellMs = int(std::lround(dwell->value() * 1000));
    r.tape = tape->isChecked();
    r.codec = codec->currentIndex() == 1 ? VideoCodec::Vp9Opus : VideoCodec::H264Aac;
    return r;
}

// Tests the choices in turn and shows the first problem, keeping the dialog open; only a request
// without one reaches QDialog::accept. First stop 5 with last stop 3 is refused, while last stop 0
// passes because it means the route's end.
void VideoExportDialog::accept()
{
    const VideoExportRequest r = request();
    QString why;
    if (r.outputFile.isEmpty())
        why = QStringLiteral("出力ファイルを指定してください。");
    else if (QFileInfo(r.outputFile).isDir())
        why = QStringLiteral("出力ファイルにフォルダは指定できません。");
    else if (r.route.isEmpty())
        why = QStringLiteral("系統を入力してください。");
    else if (r.lastStop > 0 && r.lastStop < r.firstStop)
        why = QStringLiteral("最後の停留所が最初の停留所より前です。");
    problem->setText(why);
    problem->setVisible(!why.isEmpty());
    if (why.isEmpty())
        QDialog::accept();
}

void VideoExportDialog::browse()
{
    // The format chosen now decides both the filter and the ending of the proposed name.
    const VideoCodec c = request().codec;
    QString start = request().outputFile;
    if (start.isEmpty())
        start = QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
                    .filePath(QStringLiteral("run.") + videoFileSuffix(c));
    // An empty path means the user cancelled, and the field keeps its text. Calling an unset
    // std::function would throw, hence the test.
    const QString path = askPath ? askPath(this, fileFilter(c), start) : QString();
    if (!path.isEmpty())
        file->setText(QDir::toNativeSeparators(path));
}

void VideoExportDialog::codecChanged()
{
    // The file's ending follows the format, when it is one of the formats'.
    const QString path = file->text();
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("mp4") && suffix != QLatin1String("webm"))
        return;
    // Only the ending is cut, the dot stays: "run.mp4" becomes "run." and then "run.webm". A name
    // ending in .MP4 is matched too, while "run.mkv" or a name without an ending has been left
    // alone above.
    file->setText(path.left(path.size() - suffix.size()) + videoFileSuffix(request().codec));
}

// The action is the parent, so the exporter is deleted with it and action_ stays valid for its
// whole life.
VideoExporter::VideoExporter(Application& app, QAction* action)
    : QObject(action), program(QCoreApplication::applicationFilePath()), app_(app), action_(action)
{
    connect(action, &QAction::triggered, this, &VideoExporter::openDialog);
    showFailure = [](QWidget* owner, const QString& text) {
        QMessageBox::warning(owner, QString::fromLatin1(kAppTitle), text);
    };
    showDone = [](QWidget* owner, const QString& text) {
        QMessageBox::information(owner, QString::fromLatin1(kAppTitle), text);
    };
}

VideoExporter::~VideoExporter()
{
    // A run still going is stopped the way cancel stops it, so it removes
    // its file before the program ends.
    if (process_) {
        // Cut off first, because waitForFinished would otherwise deliver the finished signal to
        // ended and open a box while this object is being destroyed.
        process_->disconnect(this);
        process_->terminate();
        if (!process_->waitForFinished(kCancelGraceMs))
            process_->kill();
        // Gives a killed child a moment to be gone before its QProcess is destroyed with this
        // object. If the child has already ended, this returns at once.
        process_->waitForFinished(1000);
    }
}

// The window that dialogs and boxes belong to: the full screen one while it exists, else the
// panel. It is asked for anew each time, since the mode can change during a run.
QWidget* VideoExporter::owner() const
{
    PanelFullScreen* fullScreen = app_.fullScreen();
    if (fullScreen && fullScreen->window())
        return fullScreen->window();
    return app_.panel();
}

void VideoExporter::openDialog()
{
    // Triggering the action again brings an open dialog to the front; during a run it does
    // nothing.
    if (running() || dialog_) {
        if (dialog_)
            dialog_->raise();
        return;
    }
    // The last choices come first, then the console's route and section replace theirs. The other
    // fields, the range of stops among them, stay as they were last used.
    VideoExportRequest r = last_;
    if (!haveLast_)
        r.outputFile = QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
                           .filePath(QStringLiteral("run.mp4"));
    // The route the console has set, while one is loaded.
    if (frmCtl* console = app_.console()) {
        const ConsoleState& state = console->session().state();
        if (state.StopCount > 0 && !state.RouteText.isEmpty()) {
            r.route = state.RouteText;
            r.section = QString::number(state.SectionNo);
        }
    }
    auto* dialog = new VideoExportDialog(owner());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setRequest(r);
    dialog_ = dialog;
    // The dialog deletes itself on closing, but only through the event loop, so its controls can
    // still be read here.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (dialog_ == dialog)
            dialog_ = nullptr;
        if (result == QDialog::Accepted)
            start(dialog->request());
    });
    // open() returns at once, unlike exec(); the choice arrives through the finished signal
    // connected above.
    dialog->open();
}

void VideoExporter::start(const VideoExportRequest& request)
{
    if (running())
        return;
    // Kept before the fare folder is filled in below, so the next run takes the folder the options
    // hold then and not the one of this run.
    last_ = request;
    haveLast_ = true;
    VideoExportRequest r = request;
    // The fare folder the options hold now, which the settings file may not
    // have yet.
    if (frmOption* options = app_.options(); options && !r.fareFolderGiven) {
        r.fareFolder = options->options().Text2[0];
        // An empty folder counts as not given, and the child falls back to its own settings.
        r.fareFolderGiven = !r.fareFolder.isEmpty();
    }
    outputFile_ = r.outputFile;
    cancelled_ = false;
    action_->setEnabled(false);

    auto* progress = new QProgressDialog(QStringLiteral("動画を書き出す準備をしています..."),
                                         QStringLiteral("キャンセル"), 0, 1000, owner());
    progress->setObjectName(QStringLiteral("VideoExportProgress"));
    progress->setWindowTitle(QStringLiteral("動画に書き出す"));
    progress->setAccessibleName(QStringLiteral("動画の書き出しの進み具合"));
    // Non-modal leaves the panel and console usable. It also keeps setValue from processing
    // events, which it does for a modal dialog.
    progress->setWindowModality(Qt::NonModal);
    // The dialog must neither close nor reset by itself at its maximum; ended closes it.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setValue(0);
    progress->show();
    progress_ = progress;

    process_ = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set only in the child's copy of the environment. readProgress parses what the child then
    // writes to its standard output.
    env.insert(QStringLiteral("VELODNA_PROGRESS_LINES"), QStringLiteral("1"));
    process_->setProcessEnvironment(env);
    connect(process_, &QProcess::readyReadStandardOutput, this, &VideoExporter::readProgress);
    connect(process_, &QProcess::finished, this, &VideoExporter::ended);
    // A child that could not be started never emits finished, so ended is called by hand;
    // otherwise running() would stay true and the action disabled. After a crash finished does
    // come, so other errors are passed over.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            ended(-1, QProcess::CrashExit);
    });
    connect(progress, &QProgressDialog::canceled, this, [this] {
        // Closing a QProgressDialog emits canceled as well, so this also runs when ended closes
        // it. process_ is null by then, which keeps a completed run from being marked as
        // cancelled.
        if (!process_ || cancelled_)
            return;
        cancelled_ = true;
        // The child stops at its next frame and removes what it wrote.
        process_->terminate();
        // With process_ as the context the timer lapses when the process object is deleted, so a
        // child that ends in time is not touched.
        QTimer::singleShot(kCancelGraceMs, process_, &QProcess::kill);
    });
    process_->start(program, arguments(r));
}

void VideoExporter::readProgress()
{
    // Takes whole lines only; a half-received one stays buffered until the next signal. The line
    // "3 12 250" shows stop 3 of 12 and puts the bar at 250 of 1000, a quarter. A line without
    // exactly three parts is dropped.
    while (process_ && process_->canReadLine()) {
        const QList<QByteArray> parts = process_->readLine().trimmed().split(' ');
        if (parts.size() != 3 || !progress_)
            continue;
        progress_->setLabelText(QStringLiteral("停留所 %1 / %2 を書き出しています...")
                                    .arg(QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1])));
        // Held below the maximum of 1000, so the bar does not look complete while the child is
        // still running.
        progress_->setValue(std::clamp(parts[2].toInt(), 0, 999));
    }
}

// The one end of every run that start launches, whether it finished, crashed, was cancelled or
// never started.
void VideoExporter::ended(int exitCode, QProcess::ExitStatus status)
{
    // Cleared before anything else: running() turns false, a second call returns below, and
    // closing the progress dialog further down is not taken for a cancel.
    QProcess* process = std::exchange(process_, nullptr);
    if (!process)
        return;
    // A child that never started has written nothing, so the reason comes from QProcess; otherwise
    // it is what the child wrote to its standard error.
    const QString why = process->error() == QProcess::FailedToStart
                            ? process->errorString()
                            : QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    // This may be running inside a signal of the process, so it must not be deleted directly.
    process->deleteLater();
    if (progress_)
        progress_->close();
    action_->setEnabled(true);
    const QString file = QDir::toNativeSeparators(outputFile_);

    // A cancelled run counts as not written whatever its exit status. It gets no box, only
    // finished(false).
    const bool written = !cancelled_ && status == QProcess::NormalExit && exitCode == 0;
    if (written) {
        QString error;
        const std::optional<MediaInfo> info = probeMedia(outputFile_, &error);
        // Megabytes of a million bytes: 12345678 bytes show as 12.3 MB.
        const double mb = double(QFileInfo(outputFile_).size()) / 1e6;
        if (showDone)
            showDone(owner(), QStringLiteral("動画を書き出しました。\n%1\n長さ %2、%3 MB")
                                  .arg(file, lengthText(info ? info->durationSeconds : 0))
                                  .arg(mb, 0, 'f', 1));
    } else if (!cancelled_ && showFailure) {
        showFailure(owner(), QStringLiteral("動画を書き出せませんでした。\n%1\n%2").arg(file, why));
    }
    // Emitted last, after the box has been closed, for written, failed and cancelled runs alike.
    emit finished(written);
}

} // namespace velodna
