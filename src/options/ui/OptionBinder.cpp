/*
 * Binding an editable control shows the field's value, connects the control's change signal back
 * to the field and stores one closure for each direction, which push() runs later. Closures and
 * connections hold a raw control pointer and a reference to the field, so both must stay in place
 * while the binder is in use. keepAsBound() applies the same limits to an option set without
 * touching a control.
 */
#include "options/ui/OptionBinder.h"

#include "options/SettingDescriptors.h"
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
    // Connected after the first value is shown, here and in the other bindings, so that binding
    // alone does not write the field.
    QObject::connect(w, &QLineEdit::textChanged, w, [&field](const QString& t) { field = t; });
    toControl_.push_back([w, &field] { w->setText(keptText(field, w->maxLength())); });
    toField_.push_back([w, &field] { field = w->text(); });
}

void OptionBinder::bind(QCheckBox* w, qint16& field)
{
    w->setChecked(field != 0);
    QObject::connect(w, &QCheckBox::toggled, w, [&field](bool on) { field = on ? 1 : 0; });
    toControl_.push_back([w, &field] { w->setChecked(keptCheck(field) != 0); });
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
    // If no field of a group is true, the button that was checked stays checked, and this puts
    // true back into its field.
    toField_.push_back([w, &field] { field = w->isChecked(); });
}

void OptionBinder::bind(QComboBox* w, qint16& field)
{
    auto show = [w, &field] {
        // With 5 entries and entry 2 selected, an index of 9 leaves 2 selected, while -1 clears
        // the selection.
        w->setCurrentIndex(keptListIndex(field, w->count(), qint16(w->currentIndex())));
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
    toControl_.push_back([w, &field] { w->setColour(keptColour(field)); });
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
    // The signals alone are not enough: a list that refuses an index, or a box already checked
    // when its field holds -1, emits nothing, so only this second pass brings those fields into
    // line.
    for (const auto& f : toField_)
        f();
}

// The dialog's controls are bound field by field as they are made; this
// walks the same fields through the settings list, where each one's list
// size and longest text are written.
void OptionBinder::keepAsBound(OptionSet& o, const OptionSet& before)
{
    // A copy, because inOptions() hands out writable pointers into the set it is given and before
    // is const.
    OptionSet was = before;
    for (const SettingDescriptor& d : settingDescriptors()) {
        const OptionRef field = d.inOptions(o);
        switch (d.rule) {
        case SettingRule::Check: {
            qint16& v = *std::get<qint16*>(field);
            v = keptCheck(v);
            break;
        }
        case SettingRule::List: {
            qint16& v = *std::get<qint16*>(field);
            v = keptListIndex(v, settingListCount(d.list()), *std::get<qint16*>(d.inOptions(was)));
            break;
        }
        case SettingRule::Colour: {
            Colour& c = *std::get<Colour*>(field);
            c = keptColour(c);
            break;
        }
        case SettingRule::Text: {
            QString& t = *std::get<QString*>(field);
            // For a text, detail is the longest length; keptText() takes zero or less as no limit.
            t = keptText(t, d.detail);
            break;
        }
        case SettingRule::Group:
            break; // normalizeOptionGroups
        }
    }
}

} // namespace velodna
