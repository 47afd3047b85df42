#pragma once
// The companion library: the program's dialogs, the OS name, byte-wise
// CP932 string helpers and the bridge to ticket plug-ins. Every operation is
// modal and synchronous on the window thread; none reports errors beyond its
// result.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

#include "reslib/ByteString.h"
#include "reslib/FileFilter.h"
#include "reslib/OsInfo.h"
#include "reslib/ui/Dlg100.h"

class QComboBox;
class QPaintDevice;
class QPlainTextEdit;
class QWidget;

namespace velodna {

// Version box: shows text with an OK button. mode is accepted for callers
// that pass 1; every mode shows the same box. Returns 1 once closed.
qint32 Call_dlg110(QWidget* owner, qint32 mode, const QString& text);

// Date record of 16-bit words: year, month (1..12), day of week (0 Sunday ..
// 6 Saturday), day, then hour, minute, second, millisecond.
using DateRecord = std::array<qint16, 8>;

// Date picker. On a pick fills year, month, day of week and day, zeroes the
// time words and returns 1; on cancel returns 0 and leaves the record as it
// was.
qint32 Call_dlg111(QWidget* owner, DateRecord& dateRecord);

// Open-file dialog. filter is the NUL-separated description/pattern list (see
// FileFilter.h for how damaged lists are read); flags is reserved (callers
// pass 0). Returns the chosen path, or an empty text when cancelled.
QString Qv3FileDlg(QWidget* owner, qint32 flags, const QByteArray& filterCp932, const QString& startPath,
                   const QString& title);
QString Qv3FileDlg(QWidget* owner, qint32 flags, const QString& filter, const QString& startPath,
                   const QString& title);

// Save-file dialog for a file the program writes. filter is one name filter
// such as "PNG 画像 (*.png)"; its first pattern's suffix is added to a name
// typed without one. Asks before replacing a file. Returns the chosen path,
// or an empty text when cancelled.
QString Qv3SaveFileDlg(QWidget* owner, const QString& filter, const QString& startPath, const QString& title);

// Folder dialog. Returns the chosen folder, or an empty text when cancelled.
QString Qv3FolderDlg(QWidget* owner, const QString& title);

// Custom colour table as the settings file keeps it: colours 0x00BBGGRR.
// The dialog offers the first 16 entries as its custom colours; the 17th is
// carried along untouched.
using CustomColorTable = std::array<quint32, 17>;

// Colour dialog starting at colour (0x00BBGGRR). On a choice stores the
// colour and the dialog's custom colours into the arguments and returns 1;
// on cancel returns 0 and changes neither.
qint32 Qv3ChooseColor(QWidget* owner, quint32& colour, CustomColorTable& customColors);

// Ticket plug-in bridge. A plug-in is a data file describing a ticket, never
// code: no library is ever loaded from a path handed in here (the format is
// docs/ticket-plugins.md). Each operation reads the file afresh; a path that
// is not a valid plug-in (missing, a directory, refused by the reader) gives
// 0 and fills or draws nothing.
using PlgInfoRecord = std::array<qint32, 14>;
// Fills fields 1..13 of the information record and returns 1; field 0 is not
// touched.
qint32 QV4_GetPlgInfo(const QString& path, PlgInfoRecord& plgInfo);
// Replaces the box's text with the plug-in's remarks, as plain text.
void QV4_SetPlgComment(const QString& path, QPlainTextEdit* box);
// Appends the plug-in's company names; the caller clears the box first.
void QV4_SetCorpAddList(const QString& path, QComboBox* box);
// Draws one ticket into dc. The exception to reading afresh: the console
// calls this at every stop, so the parsed plug-in is kept until the file's
// size or modification time changes.
void QV4_DrawSeiriken(const QString& path, QPaintDevice* dc, const QByteArray& stopNameCp932,
                      const QByteArray& dateCp932, const QByteArray& timeCp932, qint32 route, qint16 ticketNo,
                      qint16 row, qint32 corpIndex);

} // namespace velodna
