#pragma once
// Qt's own Japanese texts for the standard buttons and dialogs (はい, いいえ,
// キャンセル, フォルダ...), whatever the desktop's language: every other text
// of the windows is Japanese.
#include <QList>

class QCoreApplication;
class QTranslator;

namespace velodna {

// Loads Qt's Japanese translation, unless withQtBase is false because the
// command line's has loaded it already, and the program's own additions for
// the texts of Qt's dialogs that translation lacks; installs them on app,
// which owns them. Returns those it installed; one missing on this machine
// leaves those dialog texts in Qt's English.
QList<QTranslator*> installTranslations(QCoreApplication& app, bool withQtBase = true);

} // namespace velodna
