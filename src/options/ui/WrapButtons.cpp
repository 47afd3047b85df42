/*
 * Measures and paints two buttons whose captions wrap. The size hints pick a width from the
 * caption, capped at a number of line heights, and heightForWidth() wraps the caption into it.
 * Painting lets the style draw the button without text and then draws the caption in the same
 * area, so measuring and painting must keep using the same insets.
 */
#include "options/ui/WrapButtons.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace velodna {

namespace {

constexpr int kWrap = Qt::TextWordWrap;
constexpr int kPadding = 6;

int wrappedHeight(const QFontMetrics& fm, int width, const QString& text)
{
    // The rectangle is far taller than a caption needs, so only the width decides the line breaks;
    // a width of zero or less is raised to 1.
    return fm.boundingRect(QRect(0, 0, qMax(width, 1), 100000), kWrap, text).height();
}

} // namespace

PageButton::PageButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setCheckable(true);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

QRect PageButton::textRect(const QRect& r) const
{
    return r.adjusted(kPadding, kPadding, -kPadding, -kPadding);
}

int PageButton::heightForWidth(int w) const
{
    // Only the width of the padded rectangle matters, so its height of 100 is arbitrary. For w =
    // 90 the caption wraps at 78 pixels, and 12 pixels of padding are added to the height.
    return wrappedHeight(fontMetrics(), textRect(QRect(0, 0, w, 100)).width(), text()) + 2 * kPadding;
}

QSize PageButton::sizeHint() const
{
    // At a line height of 12 the text part stops at 96 pixels, giving a button at most 108 wide;
    // longer captions grow downwards.
    const int w = qMin(fontMetrics().horizontalAdvance(text()), 8 * fontMetrics().height()) + 2 * kPadding;
    return {w, qMax(heightForWidth(w), 24)};
}

QSize PageButton::minimumSizeHint() const
{
    return {4 * fontMetrics().height(), 24};
}

void PageButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // With its text left in, the style would draw the caption a second time on one line.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // Captions pad with full-width spaces to place their line breaks; centred
    // text must not carry that padding at its ends.
    p.drawText(textRect(rect()), Qt::AlignCenter | kWrap, text().trimmed());
}

WrapRadioButton::WrapRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int WrapRadioButton::textIndent() const
{
    // Shared by measuring and painting: a change made in only one of them would wrap the caption
    // at a different width from the one its height was computed for.
    return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this) +
           style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this) + 2;
}

int WrapRadioButton::heightForWidth(int w) const
{
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this);
    // A one-line caption can be lower than the round indicator, which must still fit.
    return qMax(wrappedHeight(fontMetrics(), w - textIndent(), text()) + 2, indicator);
}

QSize WrapRadioButton::sizeHint() const
{
    const int w = textIndent() + qMin(fontMetrics().horizontalAdvance(text()), 30 * fontMetrics().height());
    return {w, heightForWidth(w)};
}

QSize WrapRadioButton::minimumSizeHint() const
{
    const int w = textIndent() + 8 * fontMetrics().height();
    return {w, heightForWidth(w)};
}

void WrapRadioButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    p.drawControl(QStyle::CE_RadioButton, opt);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(rect().adjusted(textIndent(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | kWrap, text());
}

} // namespace velodna
