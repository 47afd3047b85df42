#pragma once
// The small INI files of the program (the view file, the voice settings) are
// written whole by the program itself, so they go through the same atomic
// write as every other file, and read back through QSettings.
#include <QByteArray>
#include <QString>

namespace velodna {

// A value in the INI file's quoted form, as QSettings reads it back: quotes
// keep commas and leading blanks, backslashes escape, other text is UTF-8.
QByteArray iniQuoted(const QString& value);

} // namespace velodna
