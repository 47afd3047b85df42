#include "options/ui/mdlIniIo.h"

#include "common/AppInfo.h"
#include "common/AtomicFile.h"
#include "common/Clock.h"
#include "common/FailureCode.h"
#include "options/ApplyOptions.h"
#include "options/SettingDescriptors.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "panel/ui/Z_Degit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include <sys/stat.h>
#include <utility>

namespace velodna {

namespace {

// The longest file the layout can describe: every string at its full count.
constexpr qint64 kMaxSettingsFileBytes = kSettingsFixedBytes + 40LL * kSettingsMaxStringBytes;

QString messageText(const SettingsFailure& f)
{
    return QStringLiteral("エラー Code:%1\n内容:%2").arg(f.code).arg(f.description);
}

int codeFor(const FileError& e)
{
    return e.error == 0 ? kPathFileAccessError : failureCodeForErrno(e.error);
}

std::optional<QByteArray> readFile(const QString& path, SettingsFailure& failure)
{
    // Anything past the longest possible layout is never read, so a huge or
    // endless file cannot make us allocate more than that.
    auto read = readRegularFile(path, kMaxSettingsFileBytes);
    if (const auto* e = std::get_if<FileError>(&read)) {
        failure = {codeFor(*e), e->text()};
        return std::nullopt;
    }
    return std::get<FileContents>(read).bytes;
}

} // namespace

IniEnvironment& iniEnvironment()
{
    // An installed copy never writes beside its executable, not even when
    // run by a user who could (root under /usr/bin): its file lives in the
    // user's configuration folder from the start.
    const QString config = userConfigFolder();
    static IniEnvironment env{
        installedDataFolder().isEmpty() ? exeFolder() : config,
        config,
        exeBaseName(),
        [](const QString& text) {
            QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kAppTitle), text, QMessageBox::Ok);
            box.exec();
        },
    };
    return env;
}

QString settingsFileName(const QString& folder, const QString& baseName)
{
    QString name = folder;
    if (!name.endsWith(QLatin1Char('/')) && !name.endsWith(QLatin1Char('\\')))
        name += QLatin1Char('/');
    return name + baseName + QStringLiteral(".in4");
}

namespace {
bool exeFolderWritable(const IniEnvironment& env)
{
    const QFileInfo info(env.exeFolder);
    return env.fallbackFolder.isEmpty() || (info.isDir() && info.isWritable());
}
} // namespace

QString settingsReadPath(const IniEnvironment& env)
{
    const QString primary = settingsFileName(env.exeFolder, env.baseName);
    if (exeFolderWritable(env))
        return primary;
    const QString fallback = settingsFileName(env.fallbackFolder, env.baseName);
    return QFileInfo::exists(fallback) ? fallback : primary;
}

QString settingsWritePath(const IniEnvironment& env)
{
    if (exeFolderWritable(env))
        return settingsFileName(env.exeFolder, env.baseName);
    return settingsFileName(env.fallbackFolder, env.baseName);
}

OptionFields GetOptionInfo(const frmOption& dlg)
{
    return optionFieldsFrom(dlg.options());
}

std::optional<SettingsFailure> SetOptionInfo(frmOption& dlg, const OptionFields& f,
                                             const std::function<void()>& reapplyBacklight)
{
    OptionSet o = dlg.options();
    std::optional<SettingsFailure> failure = restoreOptions(o, f, 1, 2);
    dlg.setOptions(o);
    if (failure)
        return failure;
    // The backlight switch reads the pictures and label colours just set.
    if (reapplyBacklight)
        reapplyBacklight();
    failure = restoreOptions(o, f, 3, 6);
    dlg.setOptions(o);

    const OptionSet& shown = dlg.options();
    // The stored plug-in is queried quietly: one that is missing or not a
    // plug-in leaves the ticket page's lists empty, and its path stays.
    if (!failure)
        dlg.SetPlgin(shown.txtSeiriPlgDir);
    return failure;
}

SettingsImage collectSettings(Form1& panel, const frmOption& dlg, const ConsoleLink& console)
{
    SettingsImage image;
    image.cells = panel.cellSettings();
    image.options = GetOptionInfo(dlg);
    if (console.GetCtrlDataInfo)
        console.GetCtrlDataInfo(image.console);
    panel.GetFormInfo(image.panel);
    image.customColors = dlg.customColors();
    image.cellCount = kFareCellCount;
    return image;
}

namespace {

void markUnreadable(const SettingsFailure& f, const QString& path, IniEnvironment& env)
{
    env.unreadableFile = path;
    if (env.showMessage)
        env.showMessage(messageText(f) + QStringLiteral("\nモジュール:mdlIniIo.LoadIni()"));
}

} // namespace

SettingsLoad LoadIni(IniEnvironment& env)
{
    env.unreadableFile.clear();
    const QString path = settingsReadPath(env);
    // Only a name with nothing behind it is a first start. A link is not
    // followed here: a link to nothing, to a folder or to a device is a file
    // the user put there, and it is unreadable, not missing.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};

    SettingsLoad load;
    load.outcome = SettingsLoad::Outcome::Unreadable;
    load.path = path;
    SettingsFailure readFailure;
    const std::optional<QByteArray> bytes = readFile(path, readFailure);
    if (!bytes) {
        markUnreadable(readFailure, path, env);
        return load;
    }
    auto decoded = decodeSettings(*bytes);
    if (auto* f = std::get_if<SettingsFailure>(&decoded)) {
        markUnreadable(*f, path, env);
        return load;
    }
    load.outcome = SettingsLoad::Outcome::Read;
    load.image = std::move(std::get<SettingsImage>(decoded));
    return load;
}

void applySettings(const SettingsLoad& load, Form1& panel, frmOption& dlg, const ConsoleLink& console,
                   const std::function<void()>& setProp, IniEnvironment& env)
{
    if (load.outcome != SettingsLoad::Outcome::Read)
        return;
    const SettingsImage& image = load.image;
    const QString& path = load.path;
    dlg.customColors() = image.customColors;
    const OptionFields& o = image.options;
    const CellColours colours = cellColoursOf(o.Command8);
    panel.restoreCells(image.cells, colours);
    panel.setClockCellColours(colours);
    panel.setStopNameColours(o.Command9[0], o.Command9[1]);

    if (auto f = SetOptionInfo(dlg, o, console.reapplyBacklight))
        return markUnreadable(*f, path, env);
    if (console.SetCtrlDataInfo) {
        if (auto f = console.SetCtrlDataInfo(image.console))
            return markUnreadable(*f, path, env);
    }
    panel.SetFormInfo(image.panel);
    if (setProp)
        setProp();
}

namespace {

// Keeps a file LoadIni could not read under a dated name beside it, and
// gives that name (empty when there was nothing to keep). Returns nothing
// when it had to stay where it is.
std::optional<QString> keepUnreadable(const QString& path, IniEnvironment& env)
{
    const QString unreadable = std::exchange(env.unreadableFile, QString());
    if (unreadable.isEmpty() ||
        QFileInfo(unreadable).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
        return QString();
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString(); // gone since the start
    const QString stamp = clock().currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const auto moved = moveAside(path, QStringLiteral(".unreadable-") + stamp);
    if (const auto* e = std::get_if<FileError>(&moved)) {
        env.unreadableFile = unreadable;
        if (env.showMessage)
            env.showMessage(messageText({codeFor(*e), e->text()}));
        return std::nullopt;
    }
    return std::get<QString>(moved);
}

} // namespace

void SaveIni(Form1& panel, const frmOption& dlg, const ConsoleLink& console, IniEnvironment& env)
{
    auto fail = [&env](const SettingsFailure& f) {
        if (env.showMessage)
            env.showMessage(messageText(f));
    };
    const SettingsImage image = collectSettings(panel, dlg, console);
    // Cutting the text would silently change a path; keeping the old file and
    // saying so loses less.
    if (const QString longField = firstOverlongString(image); !longField.isEmpty())
        return fail({kInvalidPropertyValue, QStringLiteral("文字列が長すぎます。(%1)").arg(longField)});

    const QString path = settingsWritePath(env);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail({kPathNotFound, QStringLiteral("パスが見つかりません。(%1)").arg(folder)});
    const std::optional<QString> keptAs = keepUnreadable(path, env);
    if (!keptAs)
        return;
    const std::optional<FileError> e = writeFileAtomically(path, encodeSettings(image));
    // Said once the fresh file is written: an exit the desktop asked for may
    // be cut short while a box waits for its OK.
    if (!keptAs->isEmpty() && env.showMessage)
        env.showMessage(QStringLiteral("起動時に読み込めなかった設定ファイルは、次の名前で残しました。\n%1")
                            .arg(QDir::toNativeSeparators(*keptAs)) +
                        (e ? QString() : QStringLiteral("\n設定は新しいファイルに保存しました。")));
    if (e)
        fail({codeFor(*e), e->text()});
}

} // namespace velodna
