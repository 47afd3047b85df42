#include "options/ui/OptionBinder.h"

#include "options/ui/ColourButton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace velodna {

void OptionBinder::bind(QLineEdit* w, QString& field)
{
    w->setText(field);
    QObject::connect(w, &QLineEdit::textChanged, w, [&field](const QString& t) { field = t; });
    toControl_.push_back([w, &field] { w->setText(field); });
    toField_.push_back([w, &field] { field = w->text(); });
}

void OptionBinder::bind(QCheckBox* w, qint16& field)
{
    w->setChecked(field != 0);
    QObject::connect(w, &QCheckBox::toggled, w, [&field](bool on) { field = on ? 1 : 0; });
    toControl_.push_back([w, &field] { w->setChecked(field != 0); });
    toField_.push_back([w, &field] { field = w->isChecked() ? 1 : 0; });
}

void OptionBinder::bind(QAbstractButton* w, bool& field)
{
    if (field)
        w->setChecked(true);
    QObject::connect(w, &QAbstractButton::toggled, w, [&field](bool on) { field = on; });
    // Only the selected member is pushed: an exclusive group refuses to clear
    // its checked button, and selecting a member clears the rest.
    toControl_.push_back([w, &field] {
        if (field)
            w->setChecked(true);
    });
    toField_.push_back([w, &field] { field = w->isChecked(); });
}

void OptionBinder::bind(QComboBox* w, qint16& field)
{
    auto show = [w, &field] {
        if (field >= -1 && field < w->count())
            w->setCurrentIndex(field);
    };
    show();
    QObject::connect(w, &QComboBox::currentIndexChanged, w, [&field](int i) { field = qint16(i); });
    toControl_.push_back(show);
    toField_.push_back([w, &field] { field = qint16(w->currentIndex()); });
}

void OptionBinder::bind(ColourButton* w, quint32& field)
{
    w->setColour(field);
    QObject::connect(w, &ColourButton::colourChanged, w, [&field](quint32 c) { field = c; });
    toControl_.push_back([w, &field] { w->setColour(field); });
    toField_.push_back([w, &field] { field = w->colour(); });
}

void OptionBinder::bind(QLabel* w, QString& field)
{
    w->setText(field);
    toControl_.push_back([w, &field] { w->setText(field); });
}

void OptionBinder::push()
{
    for (const auto& f : toControl_)
        f();
    for (const auto& f : toField_)
        f();
}

} // namespace velodna
