/*
 * Works out what the labels over the fare cells say for a numbering style and hands it to a
 * TicketLabelWriter. writeTicketNumbers is the way in: it runs writeCaptions and turns an
 * exception from there into the text of a message. Label 1 is dealt with first, because it alone
 * can carry words in place of a number.
 */
#include "panel/TicketNumbers.h"

#include <QStringList>
#include <exception>
#include <new>

#include "common/FailureCode.h"
#include "common/PanelCells.h"
#include "panel/PanelFaces.h"

namespace velodna {

QString ticketNumberCaption(int n, bool leadingZero)
{
    QString text = QString::number(n);
    if (leadingZero && text.size() < 2)
        text.prepend(QLatin1Char('0'));
    // Only ASCII digits are moved to the full-width block, so a minus sign would stay as it is.
    for (QChar& c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(char16_t(0xFF10 + (c.unicode() - u'0')));
    return text;
}

QString noTicketCaption(qint16 style)
{
    switch (style) {
    case 2:
    case 3:
        return QStringLiteral("な し");
    case 4:
    case 5:
        return QStringLiteral("無 券");
    case 6:
    case 7:
        return QStringLiteral("券なし");
    case 8:
    case 9:
        return QStringLiteral("券無し");
    default:
        return QString();
    }
}

LabelFont firstLabelFont(qint16 style)
{
    return {QString::fromUtf16(style < 2 ? kFaceNumberPlate : kFacePGothic), 10.0};
}

namespace {

void writeCaptions(qint16 style, bool leadingZero, TicketLabelWriter& labels)
{
    labels.setFirstLabelFont(firstLabelFont(style));
    // Styles 10 and 11 have no wording, so label 1 is emptied. The same happens from 12 up, while
    // a negative style leaves its caption alone.
    if (style >= 2)
        labels.setCaption(1, noTicketCaption(style));

    // Numbers firstNumber..last go to consecutive labels from firstLabel on.
    int firstNumber = 0, firstLabel = 0, last = 0;
    if (style == 0) {
        firstNumber = 1, firstLabel = 1, last = kFareCellCount;
    } else if (style == 1) {
        firstNumber = 0, firstLabel = 1, last = kFareCellCount - 1;
    } else if (style >= 2 && style < kTicketNumberStyleCount) {
        // Even styles start at 1 in the second cell; odd ones give the first
        // cell's number to the no-ticket caption and start at 2.
        firstNumber = style % 2 == 0 ? 1 : 2, firstLabel = 2, last = firstNumber + kFareCellCount - 2;
    } else {
        return;
    }
    // With N cells, style 2 puts 1..N-1 and style 3 puts 2..N on labels 2..N.
    for (int n = firstNumber; n <= last; ++n)
        labels.setCaption(firstLabel + (n - firstNumber), ticketNumberCaption(n, leadingZero));
}

} // namespace

std::optional<QString> writeTicketNumbers(qint16 style, qint16 leadingZero, TicketLabelWriter& labels)
{
    // bad_alloc derives from std::exception, so its handler has to come first to keep its own code
    // and text.
    try {
        writeCaptions(style, leadingZero != 0, labels);
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return ticketNumberFailureText(kOutOfMemory, QStringLiteral("メモリが不足しています。"));
    } catch (const std::exception&) {
        return ticketNumberFailureText(kInternalError, QStringLiteral("内部エラーです。"));
    }
}

QString ticketNumberFailureText(int code, const QString& description)
{
    return QStringList{QStringLiteral("エラーです！"),
                       QString(),
                       QStringLiteral("コード：") + QString::number(code),
                       QString(),
                       QStringLiteral("内容：") + description,
                       QString(),
                       QStringLiteral("モジュール：IniIO-SeirikenNumSet( )")}
        .join(QStringLiteral("\r\n"));
}

} // namespace velodna
