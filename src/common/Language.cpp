/*
 * Picks English or Japanese for terminal output from the locale variables, loads the matching
 * translations and words system errors. The choice is made in one place, languageForLocale(), and
 * taken afresh from the environment at each use. systemErrorText() looks its texts up through the
 * application's translators, so Japanese wording appears only after
 * installCommandLineTranslation() has loaded it; before that the English source texts come back.
 */
#include "common/Language.h"

#include "common/AppInfo.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace velodna {

Language languageForLocale(const QByteArray& lcAll, const QByteArray& lcMessages, const QByteArray& lang)
{
    // An empty value counts as unset. With LC_ALL empty, LC_MESSAGES "ja_JP.UTF-8" and LANG
    // "en_US.UTF-8" the answer is Japanese; with LC_ALL "C" it is English whatever the other two
    // say.
    for (const QByteArray* value : {&lcAll, &lcMessages, &lang})
        if (!value->isEmpty())
            return value->startsWith("ja") ? Language::Japanese : Language::English;
    return Language::English;
}

Language commandLineLanguage()
{
    return languageForLocale(qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG"));
}

namespace {

bool install(QCoreApplication& app, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(&app);
    // An empty folder is refused before load(), which would otherwise look for the name relative
    // to the current directory. On any failure the translator is deleted at once instead of
    // lingering as a child of app.
    if (folder.isEmpty() || !translator->load(name, folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

// Pairs an errno value with its English text, which is also the key for the translation lookup.
// QT_TRANSLATE_NOOP only marks the text for extraction; the translating happens in
// systemErrorText().
struct ErrorText {
    int error;
    const char* text;
};

// The reasons a file operation of the program or its tools meets in
// practice; the rest fall back on the error number.
constexpr ErrorText kErrorTexts[] = {
    {EPERM, QT_TRANSLATE_NOOP("SystemError", "Operation not permitted")},
    {ENOENT, QT_TRANSLATE_NOOP("SystemError", "No such file or directory")},
    {EIO, QT_TRANSLATE_NOOP("SystemError", "Input/output error")},
    {ENXIO, QT_TRANSLATE_NOOP("SystemError", "No such device or address")},
    {EBADF, QT_TRANSLATE_NOOP("SystemError", "Bad file descriptor")},
    {ENOMEM, QT_TRANSLATE_NOOP("SystemError", "Cannot allocate memory")},
    {EACCES, QT_TRANSLATE_NOOP("SystemError", "Permission denied")},
    {EBUSY, QT_TRANSLATE_NOOP("SystemError", "Device or resource busy")},
    {EEXIST, QT_TRANSLATE_NOOP("SystemError", "File exists")},
    {EXDEV, QT_TRANSLATE_NOOP("SystemError", "Invalid cross-device link")},
    {ENODEV, QT_TRANSLATE_NOOP("SystemError", "No such device")},
    {ENOTDIR, QT_TRANSLATE_NOOP("SystemError", "Not a directory")},
    {EISDIR, QT_TRANSLATE_NOOP("SystemError", "Is a directory")},
    {EINVAL, QT_TRANSLATE_NOOP("SystemError", "Invalid argument")},
    {ENFILE, QT_TRANSLATE_NOOP("SystemError", "Too many open files in system")},
    {EMFILE, QT_TRANSLATE_NOOP("SystemError", "Too many open files")},
    {ETXTBSY, QT_TRANSLATE_NOOP("SystemError", "Text file busy")},
    {EFBIG, QT_TRANSLATE_NOOP("SystemError", "File too large")},
    {ENOSPC, QT_TRANSLATE_NOOP("SystemError", "No space left on device")},
    {ESPIPE, QT_TRANSLATE_NOOP("SystemError", "Illegal seek")},
    {EROFS, QT_TRANSLATE_NOOP("SystemError", "Read-only file system")},
    {EMLINK, QT_TRANSLATE_NOOP("SystemError", "Too many links")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("SystemError", "File name too long")},
    {ENOTEMPTY, QT_TRANSLATE_NOOP("SystemError", "Directory not empty")},
    {ELOOP, QT_TRANSLATE_NOOP("SystemError", "Too many levels of symbolic links")},
    {EDQUOT, QT_TRANSLATE_NOOP("SystemError", "Disk quota exceeded")},
    {ESTALE, QT_TRANSLATE_NOOP("SystemError", "Stale file handle")},
    {EINTR, QT_TRANSLATE_NOOP("SystemError", "Interrupted system call")},
    {EAGAIN, QT_TRANSLATE_NOOP("SystemError", "Resource temporarily unavailable")},
};

} // namespace

bool installCommandLineTranslation(QCoreApplication& app)
{
    if (commandLineLanguage() != Language::Japanese)
        return true;
    // Qt's own texts first, so that ours win where both translate a text.
    install(app, QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Only this result is returned: without Qt's own file the program's texts still work.
    return install(app, QStringLiteral("velodna_ja"), translationsFolder());
}

QString systemErrorText(int err)
{
    for (const ErrorText& e : kErrorTexts)
        if (e.error == err)
            return QCoreApplication::translate("SystemError", e.text);
    // A number outside the table, say 9999, becomes the translated form of "system error 9999".
    if (commandLineLanguage() == Language::Japanese)
        return QCoreApplication::translate("SystemError", "system error %1").arg(err);
    // The C locale's text, whatever locale the program runs under.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // The locale object is made once and kept. If newlocale() failed, strerror() answers in the
    // process's own locale.
    return QString::fromLocal8Bit(c ? strerror_l(err, c) : std::strerror(err));
}

} // namespace velodna
