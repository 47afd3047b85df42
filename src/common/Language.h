#pragma once
// The language of the command line: --help, the tools' usage and error lines
// and whatever the program prints on the terminal. The windows are Japanese
// whatever the locale; the terminal follows the locale, English unless it
// asks for Japanese, and never mixes the two in one line.
#include <QByteArray>
#include <QString>

class QCoreApplication;

namespace velodna {

enum class Language { English, Japanese };

// As the C library chooses messages: the first of LC_ALL, LC_MESSAGES and
// LANG that is set decides; a value starting "ja" means Japanese.
Language languageForLocale(const QByteArray& lcAll, const QByteArray& lcMessages, const QByteArray& lang);
// The same, read from the environment.
Language commandLineLanguage();

// Under a Japanese locale, installs the program's own Japanese texts
// (velodna_ja.qm, from translationsFolder()) and Qt's (qtbase_ja.qm) on app,
// which owns them. English is the source's language and needs nothing.
// Returns false when Japanese is wanted and the program's file is missing.
bool installCommandLineTranslation(QCoreApplication& app);

// The system's reason for the error number err, in the command-line
// language. The C library's own text is used only for English: it may come
// in a third language, or in English under a Japanese locale the machine
// does not have.
QString systemErrorText(int err);

} // namespace velodna
