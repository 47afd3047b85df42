/*
 * Offers the resource dialogs and the ticket plug-in calls as free functions. The dialogs live on
 * the stack, block in exec() and give their result back through a return value or reference
 * parameters, which are written only after acceptance. The file and folder pickers share
 * runFileDialog, where an empty string stands for a cancel. The plug-in functions read the file
 * anew on each call, apart from QV4_DrawSeiriken, which goes through a cache kept for the life of
 * the process and passes the plug-in and the ticket's fields to drawTicket.
 */
#include "reslib/ui/QVP4Res.h"

#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPaintDevice>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "common/Clock.h"
#include "common/Colour.h"
#include "reslib/Cp932.h"
#include "reslib/TicketPlugin.h"
#include "reslib/TicketPluginCache.h"

namespace velodna {

namespace {

// The box belongs to dlg, so callers only add it to a layout. Its signals end the dialog's exec()
// with Accepted or Rejected, which the caller tests.
QDialogButtonBox* okCancelButtons(QDialog* dlg)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    QPushButton* ok = box->button(QDialogButtonBox::Ok);
    QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
    ok->setText(QStringLiteral("OK"));
    ok->setAccessibleName(ok->text());
    cancel->setText(QStringLiteral("キャンセル"));
    cancel->setAccessibleName(cancel->text());
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return box;
}

QString runFileDialog(QFileDialog& dlg)
{
    if (dlg.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dlg.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace

qint32 Call_dlg110(QWidget* owner, qint32 mode, const QString& text)
{
    Q_UNUSED(mode);
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("Call_dlg110"));
    dlg.setWindowTitle(QStringLiteral("バージョン情報"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* label = new QLabel(text, &dlg);
    label->setObjectName(QStringLiteral("versionText"));
    // Without this, QLabel guesses the format, and text that looks like HTML would be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(text);
    layout->addWidget(label);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setAccessibleName(ok->text());
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // The result is ignored: closing by OK, Escape or the close box returns 1 alike.
    dlg.exec();
    return 1;
}

// The record's incoming contents are not consulted; the calendar opens on the day clock() reports.
// A cancel returns 0 with the record untouched.
qint32 Call_dlg111(QWidget* owner, DateRecord& dateRecord)
{
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("Call_dlg111"));
    dlg.setWindowTitle(QStringLiteral("日付の選択"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* calendar = new QCalendarWidget(&dlg);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setAccessibleName(QStringLiteral("日付"));
    calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setSelectedDate(clock().currentDateTime().date());
    layout->addWidget(calendar);
    layout->addWidget(okCancelButtons(&dlg));
    // Double-clicking a day or pressing Enter on it accepts at once, without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, &dlg, &QDialog::accept);

    if (dlg.exec() != QDialog::Accepted)
        return 0;
    const QDate d = calendar->selectedDate();
    if (!d.isValid())
        return 0;
    // Slots beyond the four set below end up 0, whatever the caller left there.
    dateRecord.fill(0);
    dateRecord[0] = qint16(d.year());
    dateRecord[1] = qint16(d.month());
    // Sunday gives 7 % 7 = 0 and Saturday stays 6.
    dateRecord[2] = qint16(d.dayOfWeek() % 7); // Qt counts Monday 1 .. Sunday 7
    dateRecord[3] = qint16(d.day());
    return 1;
}

namespace {
QString openFileDialog(QWidget* owner, const QStringList& filters, const QString& startPath, const QString& title)
{
    QFileDialog dlg(owner, title, startPath);
    dlg.setObjectName(QStringLiteral("Qv3FileDlg"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (!filters.isEmpty())
        dlg.setNameFilters(filters);
    return runFileDialog(dlg);
}
} // namespace

QString Qv3FileDlg(QWidget* owner, qint32 flags, const QString& filter, const QString& startPath,
                   const QString& title)
{
    Q_UNUSED(flags);
    return openFileDialog(owner, Qv3NameFilters(filter), startPath, title);
}

QString Qv3FileDlg(QWidget* owner, qint32 flags, const QByteArray& filterCp932, const QString& startPath,
                   const QString& title)
{
    Q_UNUSED(flags);
    return openFileDialog(owner, Qv3NameFilters(filterCp932), startPath, title);
}

QString Qv3SaveFileDlg(QWidget* owner, const QString& filter, const QString& startPath, const QString& title)
{
    QFileDialog dlg(owner, title, startPath);
    dlg.setObjectName(QStringLiteral("Qv3SaveFileDlg"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!filter.isEmpty()) {
        dlg.setNameFilter(filter);
        // The first "*.ext" pattern supplies the suffix added to a name typed without one: "CSV
        // (*.csv);;All (*.*)" gives csv, while a lone "*.*" sets no suffix, since \w does not
        // match an asterisk.
        const QRegularExpressionMatch suffix =
            QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
        if (suffix.hasMatch())
            dlg.setDefaultSuffix(suffix.captured(1));
    }
    return runFileDialog(dlg);
}

QString Qv3FolderDlg(QWidget* owner, const QString& title)
{
    QFileDialog dlg(owner, title);
    dlg.setObjectName(QStringLiteral("Qv3FolderDlg"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    return runFileDialog(dlg);
}

qint32 Qv3ChooseColor(QWidget* owner, quint32& colour, CustomColorTable& customColors)
{
    // QColorDialog keeps one process-wide custom colour set; loading it from
    // the caller's table each time makes the table, not whichever dialog ran
    // last, the owner of the colours. The platform dialogs do not all honour
    // custom colours, so the widget dialog is used.
    const int dialogSlots = qMin(QColorDialog::customCount(), int(customColors.size()));
    for (int i = 0; i < dialogSlots; ++i)
        QColorDialog::setCustomColor(i, colourFromBgr(customColors[size_t(i)]));

    QColorDialog dlg(colourFromBgr(colour), owner);
    dlg.setObjectName(QStringLiteral("Qv3ChooseColor"));
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    const QColor chosen = dlg.selectedColor();
    if (!chosen.isValid())
        return 0;
    colour = bgrFromColour(chosen);
    // Reached only after OK, so a cancel leaves the caller's table as it was, even if custom
    // colours were edited in the dialog.
    for (int i = 0; i < dialogSlots; ++i)
        customColors[size_t(i)] = bgrFromColour(QColorDialog::customColor(i));
    return 1;
}

// Returns 0 with plgInfo untouched when the file cannot be read as a plug-in, 1 after copying.
qint32 QV4_GetPlgInfo(const QString& path, PlgInfoRecord& plgInfo)
{
    const TicketPluginRead read = readTicketPluginFile(path);
    const auto* plugin = std::get_if<TicketPlugin>(&read);
    if (!plugin)
        return 0;
    const PlgInfoFields fields = plgInfoFields(plugin->info);
    // The first field belongs to the caller and is left as it was handed in.
    for (std::size_t k = 1; k < fields.size(); ++k)
        plgInfo[k] = fields[k];
    return 1;
}

// A failed read leaves the text already in the box; a plug-in with empty remarks clears it.
void QV4_SetPlgComment(const QString& path, QPlainTextEdit* box)
{
    if (!box)
        return;
    const TicketPluginRead read = readTicketPluginFile(path);
    if (const auto* plugin = std::get_if<TicketPlugin>(&read))
        box->setPlainText(plugin->remarks);
}

// Companies are appended after whatever the box holds, in plug-in order. A row number therefore
// equals the corpIndex that QV4_DrawSeiriken expects only if the box started empty.
void QV4_SetCorpAddList(const QString& path, QComboBox* box)
{
    if (!box)
        return;
    const TicketPluginRead read = readTicketPluginFile(path);
    if (const auto* plugin = std::get_if<TicketPlugin>(&read))
        box->addItems(plugin->companies);
}

void QV4_DrawSeiriken(const QString& path, QPaintDevice* dc, const QByteArray& stopNameCp932,
                      const QByteArray& dateCp932, const QByteArray& timeCp932, qint32 route, qint16 ticketNo,
                      qint16 row, qint32 corpIndex)
{
    // The console draws at every stop: the parsed plug-in is kept until its
    // file changes, and a file removed since it was chosen draws nothing.
    static TicketPluginCache cache;
    if (!dc)
        return;
    // The cache owns the plug-in and a later get() may replace it, so the pointer is used within
    // this call and not stored.
    const TicketPlugin* plugin = cache.get(path);
    if (!plugin)
        return;
    TicketFields fields;
    fields.stopName = fromCp932(stopNameCp932);
    fields.date = fromCp932(dateCp932);
    fields.time = fromCp932(timeCp932);
    // A route or ticket number outside the plug-in's limits suppresses the barcode alone; the
    // texts are still drawn with the numbers as given.
    fields.route = route;
    fields.ticketNo = ticketNo;
    fields.row = row;
    // An index outside the company list, such as -1, makes {company} expand to nothing.
    fields.companyIndex = corpIndex;
    drawTicket(*plugin, fields, dc);
}

} // namespace velodna
