#include "panel/ui/PanelImage.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>

#include "common/AppInfo.h"
#include "common/AtomicFile.h"
#include "common/PngBytes.h"
#include "panel/ui/Form1.h"
#include "panel/ui/FullScreen.h"
#include "reslib/ui/QVP4Res.h"

namespace velodna {

QImage renderPanelImage(Form1& panel)
{
    QImage image(panel.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    // Rendering into an image of our own does not depend on the window being
    // on a screen, or on which screen and at what magnification.
    panel.render(&image);
    return image;
}

std::optional<QString> writePanelPng(const QImage& image, const QString& path)
{
    if (image.isNull())
        return QStringLiteral("there is no picture to write");
    const std::optional<QByteArray> png = encodePng(image);
    if (!png)
        return QStringLiteral("the picture could not be encoded as PNG");
    if (const std::optional<FileError> e = writeFileAtomically(path, *png))
        return e->reason;
    return std::nullopt;
}

PanelMenu::PanelMenu(Form1* panel, PanelFullScreen* fullScreen)
    : QObject(panel), panel_(panel), fullScreen_(fullScreen),
      saveImage_(new QAction(QStringLiteral("画像として保存..."), this)),
      exportVideo_(new QAction(QStringLiteral("動画に書き出す..."), this))
{
    saveImage_->setObjectName(QStringLiteral("MnuSaveImage"));
    exportVideo_->setObjectName(QStringLiteral("MnuExportVideo"));
    connect(saveImage_, &QAction::triggered, this, &PanelMenu::saveImage);

    askPath = [](QWidget* owner, const QString& startPath) {
        return Qv3SaveFileDlg(owner, QStringLiteral("PNG 画像 (*.png)"), startPath,
                              QStringLiteral("画像として保存"));
    };
    showFailure = [](QWidget* owner, const QString& text) {
        QMessageBox::warning(owner, QString::fromLatin1(kAppTitle), text);
    };

    // The cells, labels and the strip leave right-clicks to the panel, so
    // the menu opens anywhere on it.
    panel_->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (fullScreen)
        panel_->addAction(fullScreen->toggleAction());
    panel_->addAction(saveImage_);
    panel_->addAction(exportVideo_);
}

void PanelMenu::saveImage()
{
    // Taken before the dialog opens, so the dialog is not in the picture and
    // the picture is the panel the user asked for.
    const QImage image = renderPanelImage(*panel_);
    QString start = lastPath_;
    if (start.isEmpty())
        start = QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                    .filePath(QStringLiteral("panel.png"));
    // Full screen, the dialog belongs to the window that covers the screen.
    QWidget* owner = fullScreen_ && fullScreen_->window() ? fullScreen_->window() : panel_;
    const QString path = askPath ? askPath(owner, start) : QString();
    if (path.isEmpty())
        return;
    lastPath_ = path;
    if (const std::optional<QString> failure = writePanelPng(image, path))
        if (showFailure)
            showFailure(owner, QStringLiteral("画像を保存できませんでした。\n%1\n%2")
                                   .arg(QDir::toNativeSeparators(path), *failure));
}

} // namespace velodna
