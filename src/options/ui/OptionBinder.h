#pragma once
// Ties each control of the options dialog to its option field once: a user
// edit writes the field at once, and push() writes every field back into its
// control when a whole option set arrives.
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
    // the fields hold exactly what the controls can show (a check box value
    // of 2 reads back as 1; a list index the list does not have is refused
    // and the field keeps the control's selection).
    void push();

  private:
    std::vector<std::function<void()>> toControl_;
    std::vector<std::function<void()>> toField_;
};

} // namespace velodna
