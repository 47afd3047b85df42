#include "app/StartUpHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QStringList>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

namespace velodna {

std::vector<std::string> displayPluginFiles()
{
    // Another plug-in folder, platform or input method: Qt may pick files
    // other than these, so none are guessed.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray inputMethod = qgetenv("QT_IM_MODULE");
    if (qEnvironmentVariableIsSet("QT_PLUGIN_PATH") || qEnvironmentVariableIsSet("QT_QPA_PLATFORM_PLUGIN_PATH") ||
        !(platform == "xcb" || (platform.isEmpty() && qgetenv("XDG_SESSION_TYPE") != "wayland")))
        return {};
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    QStringList files{plugins.filePath(QStringLiteral("platforms/libqxcb.so"))};
    if (inputMethod.isEmpty() || inputMethod == "compose")
        files << plugins.filePath(QStringLiteral("platforminputcontexts/libcomposeplatforminputcontextplugin.so"));
    std::vector<std::string> found;
    for (const QString& f : files)
        if (QFileInfo(f).isFile())
            found.push_back(QFile::encodeName(f).toStdString());
    return found;
}

StartUpHelper::StartUpHelper(std::vector<std::string> libraries)
    : libraries_(std::move(libraries)), thread_([this] { run(); })
{
}

StartUpHelper::~StartUpHelper()
{
    finish();
}

void StartUpHelper::applicationReady()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (step_ == Step::Waiting)
            step_ = Step::FillList;
    }
    wake_.notify_one();
}

void StartUpHelper::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        step_ = Step::Stop;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    // Qt holds its own reference to each library it loaded; one it did not
    // load goes again.
    for (void* h : handles_)
        dlclose(h);
    handles_.clear();
}

void StartUpHelper::run()
{
    // Mapping and relocating a library is done once per process, by the first
    // thread that asks; Qt's own load then finds it mapped.
    for (const std::string& file : libraries_)
        if (void* h = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL))
            handles_.push_back(h);
    // fontconfig reads its configuration and font caches once per process,
    // for whichever thread asks first; Qt asks again and finds them read.
    FcInit();
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return step_ != Step::Waiting; });
    if (step_ != Step::FillList)
        return;
    lock.unlock();
    // Qt's font list is one for all threads and guarded by Qt; the window
    // thread's first look-up finds it filled, or waits for it.
    (void)QFontDatabase::families();
}

} // namespace velodna
