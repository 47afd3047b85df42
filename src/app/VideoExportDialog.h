#pragma once
// The panel menu's "動画に書き出す...": a dialog for the same choices as the
// command line's --export-video, then the run itself in a child of this
// program, with its progress in a dialog that can cancel it. The run's
// windows, clock and settings live in the child, so the panel and the
// console here keep working, and a cancelled or failed run leaves no file.
#include "app/VideoExport.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QString>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace velodna {

class Application;

class VideoExportDialog : public QDialog {
  public:
    explicit VideoExportDialog(QWidget* parent = nullptr);

    void setRequest(const VideoExportRequest& request);
    VideoExportRequest request() const;

    // The file dialog; tests replace it. Returns an empty text when cancelled.
    std::function<QString(QWidget* owner, const QString& filter, const QString& startPath)> askPath;

    QLineEdit* file;
    QLineEdit* route;
    QLineEdit* section;
    QSpinBox* firstStop;
    QSpinBox* lastStop; // 0: to the route's end
    QSpinBox* fps;
    QSpinBox* scale;
    QDoubleSpinBox* dwell;
    QCheckBox* tape;
    QComboBox* codec;
    QLabel* problem; // why the choices cannot be run, under them

    void accept() override;

  private:
    void browse();
    void codecChanged();
};

class VideoExporter : public QObject {
    Q_OBJECT
  public:
    // Runs the export when action is triggered.
    VideoExporter(Application& app, QAction* action);
    ~VideoExporter() override;

    // The dialog, filled from the last choices and the console's route.
    void openDialog();
    // The run in the child, with its progress dialog.
    void start(const VideoExportRequest& request);
    bool running() const { return process_ != nullptr; }

    VideoExportDialog* dialog() const { return dialog_; }
    QProgressDialog* progressDialog() const { return progress_; }

    // The program run for the export: this one, unless a test says otherwise.
    QString program;
    // The boxes at the end; tests replace them.
    std::function<void(QWidget* owner, const QString& text)> showFailure;
    std::function<void(QWidget* owner, const QString& text)> showDone;

  signals:
    // The run has ended: written, or cancelled or failed with nothing left.
    void finished(bool written);

  private:
    QWidget* owner() const;
    void readProgress();
    void ended(int exitCode, QProcess::ExitStatus status);

    Application& app_;
    QAction* action_;
    VideoExportRequest last_;
    bool haveLast_ = false;
    QPointer<VideoExportDialog> dialog_;
    QPointer<QProgressDialog> progress_;
    QProcess* process_ = nullptr;
    QString outputFile_;
    bool cancelled_ = false;
};

} // namespace velodna
