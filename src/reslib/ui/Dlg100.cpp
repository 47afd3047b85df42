/*
 * Runs a modal dialog that edits a zero rule, a shift and a zero-fill count. Call_dlg100 builds
 * the dialog on the stack, and its constructor creates the widgets, wires the three buttons and
 * then loads the caller's values. Each button ends exec() with its own result code, by which
 * Call_dlg100 decides whether to read the choices back into the reference parameters. Those
 * parameters stay untouched until exec() has returned, so a cancel needs nothing restored.
 */
#include "reslib/ui/Dlg100.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace velodna {

namespace {

class Dlg100 : public QDialog {
  public:
    Dlg100(QWidget* owner, qint16 keta, qint16 zeroMode, qint16 shift, qint16 fillZero) : QDialog(owner)
    {
        // createWidgets comes first because the other two steps dereference the pointers it fills
        // and rely on the spin box ranges it sets.
        createWidgets(keta);
        connectWidgets();
        loadValues(zeroMode, shift, fillZero);
    }

    int chosenZeroMode(int fallback) const
    {
        // checkedId() is -1 while no radio button is checked, which happens when the dialog opened
        // with a mode outside 0..3; the fallback then carries that mode through.
        const int id = zeroGroup_->checkedId();
        return id < 0 ? fallback : id;
    }
    int chosenShift() const { return shiftBox_->value(); }
    int chosenFillZero() const { return fillBox_->value(); }

  private:
    void createWidgets(qint16 keta)
    {
        setObjectName(QStringLiteral("Dlg100"));
        setWindowTitle(QStringLiteral("運賃表示器の設定"));
        setAccessibleName(windowTitle());
        setModal(true);

        auto* zeroFrame = new QGroupBox(QStringLiteral("ゼロの表示"), this);
        zeroFrame->setAccessibleName(zeroFrame->title());
        auto* zeroLayout = new QVBoxLayout(zeroFrame);
        zeroGroup_ = new QButtonGroup(this);
        static const char* const captions[] = {
            "0 と空欄は表示しない（−1 はそのまま表示）",
            "0 と空欄は「0」を表示する（−1 はそのまま表示）",
            "0 と空欄は表示しない、−1 は「0」を表示する",
            "0、空欄、−1 はすべて「0」を表示する",
        };
        for (int i = 0; i < 4; ++i) {
            auto* b = new QRadioButton(QString::fromUtf8(captions[i]), zeroFrame);
            b->setObjectName(QStringLiteral("optZeroMode%1").arg(i));
            b->setAccessibleName(b->text());
            // The id is the zero mode itself: loadValues looks the button up by it and
            // chosenZeroMode returns it, so the captions must stay in mode order.
            zeroGroup_->addButton(b, i);
            zeroLayout->addWidget(b);
        }

        // A cell that somehow has no positions still gets usable, empty ranges.
        const int positions = qMax<int>(keta, 1);
        shiftBox_ = new QSpinBox(this);
        shiftBox_->setObjectName(QStringLiteral("txtShift"));
        // With keta 5 the shift runs 0..4 and the fill 0..5; keta 0 counts as one position, giving
        // 0..0 and 0..1.
        shiftBox_->setRange(0, positions - 1);
        shiftBox_->setAccessibleName(QStringLiteral("左へずらす桁数"));
        fillBox_ = new QSpinBox(this);
        fillBox_->setObjectName(QStringLiteral("txtFillZero"));
        fillBox_->setRange(0, positions);
        fillBox_->setAccessibleName(QStringLiteral("ゼロで埋める桁数"));
        // The editor inside a spin box is what takes focus; it answers to the same name.
        for (QSpinBox* box : {shiftBox_, fillBox_})
            if (auto* edit = box->findChild<QLineEdit*>())
                edit->setAccessibleName(box->accessibleName());
        auto* form = new QFormLayout;
        form->addRow(new QLabel(shiftBox_->accessibleName(), this), shiftBox_);
        form->addRow(new QLabel(fillBox_->accessibleName(), this), fillBox_);
        // Only the labels that exist by now are found, so the hint created below sets its own
        // accessible name.
        for (QLabel* l : findChildren<QLabel*>())
            l->setAccessibleName(l->text());
        auto* hint = new QLabel(QStringLiteral("ゼロで埋める桁数が 0 のときは埋めません。"), this);
        hint->setAccessibleName(hint->text());

        buttons_ = new QDialogButtonBox(this);
        // OK and apply-to-all share AcceptRole, so the box's accepted() signal could not tell them
        // apart; connectWidgets listens to the buttons themselves.
        okButton_ = buttons_->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        allButton_ = buttons_->addButton(QStringLiteral("全てのコマに適用"), QDialogButtonBox::AcceptRole);
        cancelButton_ = buttons_->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
        for (QPushButton* b : {okButton_, allButton_, cancelButton_})
            b->setAccessibleName(b->text());
        okButton_->setDefault(true);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(zeroFrame);
        layout->addLayout(form);
        layout->addWidget(hint);
        layout->addWidget(buttons_);
    }

    void connectWidgets()
    {
        connect(okButton_, &QPushButton::clicked, this, [this] { done(kDlg100Ok); });
        connect(allButton_, &QPushButton::clicked, this, [this] { done(kDlg100ApplyAll); });
        connect(cancelButton_, &QPushButton::clicked, this, [this] { done(kDlg100Cancel); });
    }

    void loadValues(qint16 zeroMode, qint16 shift, qint16 fillZero)
    {
        // button() gives null for an id outside 0..3, leaving the group unchecked.
        if (QAbstractButton* b = zeroGroup_->button(zeroMode))
            b->setChecked(true);
        // setValue clamps to the range set in createWidgets: with keta 3 a shift of 5 shows as 2,
        // and OK returns 2 unless it is edited.
        shiftBox_->setValue(shift);
        fillBox_->setValue(fillZero);
    }

    QButtonGroup* zeroGroup_ = nullptr;
    QSpinBox* shiftBox_ = nullptr;
    QSpinBox* fillBox_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* allButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace

qint32 Call_dlg100(QWidget* owner, qint16 keta, qint16& zeroMode, qint16& shift, qint16& fillZero)
{
    Dlg100 dlg(owner, keta, zeroMode, shift, fillZero);
    const int result = dlg.exec();
    // Escape and the close box end with QDialog::Rejected, which is our cancel.
    if (result != kDlg100Ok && result != kDlg100ApplyAll)
        return kDlg100Cancel;
    zeroMode = static_cast<qint16>(dlg.chosenZeroMode(zeroMode));
    shift = static_cast<qint16>(dlg.chosenShift());
    fillZero = static_cast<qint16>(dlg.chosenFillZero());
    return result;
}

} // namespace velodna
