#pragma once
// Qt's own Japanese texts for the standard buttons and dialogs (はい, いいえ,
// キャンセル...), whatever the desktop's language: every other text of the
// program is Japanese.
class QCoreApplication;
class QTranslator;

namespace velodna {

// Loads Qt's Japanese translation and installs it on app, which owns it.
// Returns nullptr (and changes nothing) when the translation is not
// installed on this machine; the buttons then keep Qt's English texts.
QTranslator* installTranslations(QCoreApplication& app);

} // namespace velodna
