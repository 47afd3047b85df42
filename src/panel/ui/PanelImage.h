#pragma once
// Pictures of the panel: the panel as it stands, pixel for pixel, written as
// PNG. The panel's right-click menu saves one; the command line's export
// renders one without showing any window.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QWidget;

namespace velodna {

class Form1;
class PanelFullScreen;

// The panel window at 1x with every visible cell, label and the stop-name
// strip, also while it is full screen or has never been shown.
QImage renderPanelImage(Form1& panel);

// Writes image as PNG through a temporary file that replaces path only once
// complete and synced, so a failed write leaves no partial file and keeps an
// older one. Returns why it failed (the system's reason), or nothing.
std::optional<QString> writePanelPng(const QImage& image, const QString& path);

// The panel's right-click menu: "全画面表示", "画像として保存..." and
// "動画に書き出す..." (whose work the program connects; the panel has no runs).
class PanelMenu : public QObject {
    Q_OBJECT
  public:
    PanelMenu(Form1* panel, PanelFullScreen* fullScreen);

    QAction* saveImageAction() const { return saveImage_; }
    QAction* exportVideoAction() const { return exportVideo_; }
    // "画像として保存...": asks for a file, then writes the panel to it.
    void saveImage();

    // The save dialog and the failure box; tests replace them. askPath
    // returns an empty text when cancelled.
    std::function<QString(QWidget* owner, const QString& startPath)> askPath;
    std::function<void(QWidget* owner, const QString& text)> showFailure;

  private:
    Form1* panel_;
    QPointer<PanelFullScreen> fullScreen_;
    QAction* saveImage_;
    QAction* exportVideo_;
    QString lastPath_;
};

} // namespace velodna
