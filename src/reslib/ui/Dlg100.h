#pragma once
// Settings dialog of one digit cell: zero rule, shift and zero fill.
#include <QtGlobal>

class QWidget;

namespace velodna {

// Results of Call_dlg100.
enum Dlg100Result : qint32 {
    kDlg100Cancel = 0,   // cancelled or closed
    kDlg100ApplyAll = 1, // "全てのコマに適用": the caller copies the settings to every fare cell
    kDlg100Ok = 2,       // "OK": this cell only
};

// Modal over owner. keta bounds the choices (shift 0..keta-1, zero fill
// 0..keta). zeroMode, shift and fillZero go in as the cell's settings and
// always come back: the chosen values after OK or apply-to-all, the values
// the dialog was opened with after a cancel. A zero mode outside 0..3 shows
// no choice selected and comes back unchanged unless one is picked.
qint32 Call_dlg100(QWidget* owner, qint16 keta, qint16& zeroMode, qint16& shift, qint16& fillZero);

} // namespace velodna
