#pragma once
// Ties each control of the options dialog to its option field once: a user
// edit writes the field at once, and push() writes every field back into its
// control when a whole option set arrives.
#include "options/OptionSet.h"

#include <QString>
#include <functional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace velodna {

class ColourButton;

class OptionBinder {
  public:
    void bind(QLineEdit* w, QString& field);
    void bind(QCheckBox* w, qint16& field);
    // An option button; its group is exclusive, so selecting one member
    // clears the fields of the others through their own bindings.
    void bind(QAbstractButton* w, bool& field);
    void bind(QComboBox* w, qint16& field);
    void bind(ColourButton* w, quint32& field);
    // A caption the user cannot edit; it only shows the field.
    void bind(QLabel* w, QString& field);

    // Fields to controls, then controls back to fields, so that afterwards
    // the fields hold exactly what the controls kept.
    void push();

    // What a bound control keeps of a value it is given. push() hands each
    // control its field through these, and keepAsBound() applies them where
    // the controls are not made yet.
    static qint16 keptCheck(qint16 v) { return v != 0 ? 1 : 0; }
    // A list refuses an index it does not have and keeps its selection.
    static qint16 keptListIndex(qint16 v, int count, qint16 selected)
    {
        return v >= -1 && v < count ? v : selected;
    }
    static quint32 keptColour(quint32 bgr) { return bgr & 0x00FFFFFFu; }
    static QString keptText(const QString& t, int maxLength)
    {
        return maxLength > 0 && t.size() > maxLength ? t.left(maxLength) : t;
    }

    // Makes every field of o hold what its bound control would keep, with
    // the lists' selections as they were in before: a check is 0 or 1, a
    // list index the list does not have is refused, a colour loses its top
    // byte, a text is cut to its field's longest length. Option groups are
    // normalizeOptionGroups' business.
    static void keepAsBound(OptionSet& o, const OptionSet& before);

  private:
    std::vector<std::function<void()>> toControl_;
    std::vector<std::function<void()>> toField_;
};

} // namespace velodna
