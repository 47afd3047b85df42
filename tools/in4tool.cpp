// in4tool: shows and edits the settings file.
//
//   in4tool dump file.in4
//   in4tool set file.in4 NAME=VALUE ...
//
// dump lists every field with its number and name. set changes the named
// fields, making the file first with the program's defaults (the fixed date
// today, the console at the screen's bottom-right) when it does not exist,
// and writes it through a temporary file that is synced and renamed over the
// old one, so a refused or failed run (a full disk) leaves the old file as it
// was. A link is written through to its target; a pipe, a device or a folder
// is refused without being opened. Names are the control names dump shows, e.g.
// "txtSelectSound(0)=sounds/chime.wav", "Text2(0)=.", "Option6(0)=-1",
// "frmCtl.Left=9000". Numbers are decimal or 0x hex.
//
// Exit codes: 0 done, 1 the file or an assignment was refused and nothing was
// written, 2 usage, 3 a file could not be read or written.
#include "ToolPlatform.h"
#include "ToolText.h"
#include "common/AtomicFile.h"
#include "common/FailureCode.h"
#include "common/QuietStart.h"
#include "options/SettingDescriptors.h"
#include "options/SettingsImage.h"
#include "reslib/Cp932.h"

#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <limits>

using namespace velodna;

namespace {

enum Exit { kOk = 0, kRefused = 1, kUsage = 2, kIoError = 3 };

// The longest layout there is: every string at its full count.
constexpr qint64 kMaxFileBytes = kSettingsFixedBytes + 40LL * kSettingsMaxStringBytes;
// The console's size with its preview pane closed, for the default position.
constexpr int kConsoleWidthPx = 359, kConsoleHeightPx = 176;

void say(FILE* f, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), f);
    std::fputc('\n', f);
}

struct Text {
    Q_DECLARE_TR_FUNCTIONS(in4tool)
};

QString usageText()
{
    return Text::tr("Usage: in4tool dump FILE.in4\n"
                    "  or:  in4tool set FILE.in4 NAME=VALUE...\n"
                    "  or:  in4tool --help | --version");
}

QString helpText()
{
    return Text::tr("Shows and edits the settings file of the simulator (VelodnaDar4.in4).\n"
                    "\n"
                    "Commands:\n"
                    "  dump FILE.in4             list every field with its number, name and value\n"
                    "  set FILE.in4 NAME=VALUE...\n"
                    "                            change the named fields; a missing file is made\n"
                    "                            first with the program's defaults. The file is\n"
                    "                            written through a synced temporary file, so a\n"
                    "                            refused run or a full disk leaves the old file as\n"
                    "                            it was\n"
                    "\n"
                    "Options:\n"
                    "  -h, --help                show this help and exit\n"
                    "      --version             show the version and exit\n"
                    "\n"
                    "NAME is a control name as dump shows it, e.g. txtSelectSound(0)=sounds/chime.wav,\n"
                    "Text2(0)=., Option6(0)=-1, frmCtl.Left=9000. Numbers are decimal or 0x hex.\n"
                    "\n"
                    "Exit status: 0 done, 1 the file or an assignment was refused and nothing was\n"
                    "written, 2 wrong arguments, 3 a file could not be read or written.");
}

int usage()
{
    say(stderr, usageText());
    return kUsage;
}

int help()
{
    say(stdout, usageText() + QStringLiteral("\n") + helpText());
    return kOk;
}

int readImage(const QString& path, SettingsImage& image)
{
    auto read = readRegularFile(path, kMaxFileBytes);
    if (const auto* e = std::get_if<FileError>(&read)) {
        say(stderr, e->text(Text::tr("cannot read")));
        return kIoError;
    }
    auto decoded = decodeSettings(std::get<FileContents>(read).bytes);
    if (auto* failure = std::get_if<SettingsFailure>(&decoded)) {
        say(stderr,
            failure->code == kInputPastEndOfFile
                ? Text::tr("%1: not a settings file: it ends before field %2").arg(path, failure->field)
                : Text::tr("%1: not a settings file: field %2 holds a value the program does not take")
                      .arg(path, failure->field));
        return kRefused;
    }
    image = std::get<SettingsImage>(decoded);
    return kOk;
}

QString shown(const SettingsFieldRef& f)
{
    return std::visit(
        [](auto* p) -> QString {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, QString>)
                return Text::tr("\"%1\" (%2 bytes)").arg(*p).arg(toCp932(*p).size());
            else if constexpr (std::is_same_v<T, quint32>)
                return QStringLiteral("0x%1")
                    .arg(*p, 8, 16, QLatin1Char('0'))
                    .toUpper()
                    .replace(QLatin1String("0X"), QLatin1String("0x"));
            else
                return QString::number(*p);
        },
        f.value);
}

int dump(const QString& path)
{
    SettingsImage image;
    if (int rc = readImage(path, image))
        return rc;
    for (const SettingsFieldRef& f : settingsFields(image))
        say(stdout, QStringLiteral("%1 %2 = %3").arg(f.number, 3).arg(f.name, shown(f)));
    return kOk;
}

template <class T> bool parseNumber(const QString& text, T& into)
{
    bool ok = false;
    const qlonglong v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                            ? text.mid(2).toLongLong(&ok, 16)
                            : text.toLongLong(&ok, 10);
    if (!ok || v < qlonglong(std::numeric_limits<T>::min()) || v > qlonglong(std::numeric_limits<T>::max()))
        return false;
    into = static_cast<T>(v);
    return true;
}

// Selecting one option button clears the rest of its group, as clicking it
// would; otherwise the program would keep the group's first selected member.
void clearGroupSiblings(SettingsImage& image, const QString& name)
{
    const SettingDescriptor* chosen = findSetting(name);
    if (!chosen || chosen->rule != SettingRule::Group)
        return;
    for (const SettingDescriptor& d : settingDescriptors())
        if (d.rule == SettingRule::Group && d.detail == chosen->detail && &d != chosen)
            *std::get<qint16*>(d.inStored(image.options)) = 0;
}

bool assign(SettingsImage& image, const QString& assignment)
{
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        say(stderr, Text::tr("%1: expected NAME=VALUE").arg(assignment));
        return false;
    }
    const QString name = assignment.left(eq);
    const QString value = assignment.mid(eq + 1);
    for (SettingsFieldRef& f : settingsFields(image)) {
        if (f.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const bool ok = std::visit(
            [&value](auto* p) {
                using T = std::remove_pointer_t<decltype(p)>;
                if constexpr (std::is_same_v<T, QString>) {
                    if (!canEncodeCp932(value) || toCp932(value).size() > kSettingsMaxStringBytes)
                        return false;
                    *p = value;
                    return true;
                } else {
                    return parseNumber(value, *p);
                }
            },
            f.value);
        if (!ok) {
            say(stderr, Text::tr("%1: value not storable in %2").arg(value, f.name));
            return false;
        }
        if (auto* const* v = std::get_if<qint16*>(&f.value); v && **v != 0)
            clearGroupSiblings(image, f.name);
        return true;
    }
    say(stderr, Text::tr("%1: no such field (see in4tool dump)").arg(name));
    return false;
}

// What the program itself would save after a first run without a file.
SettingsImage freshImage()
{
    SettingsImage image;
    image.options.Label10 = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        image.console.Left = (area.right() + 1 - kConsoleWidthPx) * 15;
        image.console.Top = (area.bottom() + 1 - kConsoleHeightPx) * 15;
    }
    return image;
}

int set(const QString& path, const QStringList& assignments)
{
    // A pipe or a device in the file's place is neither read nor replaced.
    if (const std::optional<FileError> e = refuseNonRegular(path, PathUse::Write)) {
        say(stderr, e->text(Text::tr("cannot write")));
        return kIoError;
    }
    SettingsImage image;
    if (QFileInfo::exists(path)) {
        if (int rc = readImage(path, image))
            return rc;
    } else {
        image = freshImage();
    }
    for (const QString& a : assignments)
        if (!assign(image, a))
            return kRefused;
    const QByteArray bytes = encodeSettings(image);
    if (const std::optional<FileError> e = writeFileAtomically(path, bytes)) {
        say(stderr, e->text(Text::tr("cannot write")));
        return kIoError;
    }
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    // The screen only supplies the console's default place; without a
    // reachable display the tool still works.
    installQuietMessageFilter();
    chooseToolPlatform();
    QGuiApplication app(argc, argv);
    installCommandLineTranslation(app);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h")))
        return help();
    if (args.size() == 2 && args[1] == QLatin1String("--version")) {
        say(stdout, toolVersionText("in4tool"));
        return kOk;
    }
    if (args.size() == 3 && args[1] == QLatin1String("dump"))
        return dump(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("set"))
        return set(args[2], args.mid(3));
    return usage();
}
