#pragma once
// The options dialog. Its controls hold the option values: each is bound once
// to its field of the option set, and the rest of the program reads options()
// at the moment it needs a value. Loaded hidden at start-up and only hidden
// again after use.
#include "options/OptionSet.h"
#include "options/ui/OptionBinder.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <cstddef>
#include <functional>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSize;
class QRadioButton;
class QStackedWidget;
class QUrl;

namespace velodna {

class ColourButton;
class PageButton;
class Z_Degit;
class frmOption;

class LateControlBase {
  protected:
    explicit LateControlBase(frmOption* owner) : owner_(owner) {}
    void make() const; // the owner's ensureControls()
    frmOption* owner_;
};

// One control of the options dialog's pages, which may be made after the
// dialog itself. Every read goes through the dialog, which makes its pages
// first, so no reader ever finds the control missing; only the dialog sets
// it. A copy is a read too: it holds the made control.
template <typename T> class LateControl : LateControlBase {
  public:
    explicit LateControl(frmOption* owner) : LateControlBase(owner) {}
    LateControl(const LateControl& other) : LateControlBase(other.owner_), control_(other.get()) {}
    LateControl& operator=(const LateControl&) = delete;

    T* get() const
    {
        make();
        return control_;
    }
    T* operator->() const { return get(); }
    operator T*() const { return get(); }

  private:
    friend class frmOption;
    LateControl& operator=(T* made)
    {
        control_ = made;
        return *this;
    }
    T* control_ = nullptr;
};

template <typename T, std::size_t N> using LateControls = std::array<LateControl<T>, N>;

template <typename T, std::size_t N> LateControls<T, N> lateControls(frmOption* owner)
{
    return [owner]<std::size_t... I>(std::index_sequence<I...>)
    {
        return LateControls<T, N>{((void)I, LateControl<T>(owner))...};
    }
    (std::make_index_sequence<N>{});
}

class frmOption : public QDialog {
    Q_OBJECT
  public:
    // When the pages' controls are made: at once, or when the dialog is
    // first shown or one of them is first read (or ensureControls() is
    // called). Until then the option values are held and read as usual.
    enum class Controls { Now, OnFirstShow };
    explicit frmOption(QWidget* parent = nullptr, Controls when = Controls::Now);

    void ensureControls();
    // Whether the pages are made yet; reading a control makes them.
    bool hasControls() const { return controlsBuilt_; }
    void setVisible(bool visible) override;

    const OptionSet& options() const { return options_; }
    // Replaces every value and shows it; check boxes and option buttons
    // apply their enabling rules as if clicked.
    void setOptions(const OptionSet& o);

    // Button handlers, k being the control's index. The pickers replace
    // their field only when the dialog returns a choice.
    void Command3_Click(int k);       // folder for Text2(k)
    void Command10_Click(int k);      // open Text2(k) in the file manager
    void Command6_Click(int k);       // panel picture for txtSelectPanel(k)
    void cmdSelectSound_Click(int k); // sound for txtSelectSound(k)
    // The folder dialog; an empty text when cancelled.
    QString GetPathString();
    // The colour dialog, starting at objBtn's colour and offering the
    // custom colours; a choice becomes the button's colour.
    void GetBtnColor(ColourButton* objBtn);

    // Ticket page. SetPlgin queries a plug-in and shows what it can print:
    // 0 when the name is empty or no acceptable plug-in (nothing changes),
    // 2 when it was accepted.
    qint32 SetPlgin(const QString& strFileName);
    void Command1_Click();  // choose a plug-in
    void Command11_Click(); // clear the plug-in choice
    void Command7_Click();  // choose the fixed date

    // The console's side of the ticket page, set once both windows exist:
    // the preview box takes a plug-in's ticket size, and the company list
    // receives its company names. Either may be empty (no console yet).
    std::function<void(const QSize& size)> resizePreview;
    std::function<QComboBox*()> companyList;

    // Shows a folder in the desktop's file manager and says whether that
    // worked. Tests replace it so that no file manager starts.
    std::function<bool(const QUrl& folder)> openFolder;
    // Message boxes go through this so tests can read them.
    std::function<void(const QString& text)> showMessage;
    // A critical-error box with its own title; tests replace it too.
    std::function<void(const QString& title, const QString& text)> showCritical;

    // ==== Options dialog (frmOption) controls ====
    // Named as the rest of the program knows them. These names are the
    // dialog's own: the console has controls of the same names (Check1,
    // Check2, Check4, Combo1, Command1, Command4, Command8, Frame1, Frame2,
    // Frame6, Option4) that are different things. frmOption::Check2 is the
    // leading-zero switch, frmCtl::Check2 the late-night switch.

    // -- Page buttons, the page frames and OK --
    LateControls<PageButton, 6> Option1 = lateControls<PageButton, 6>(this);
    LateControls<QGroupBox, 6> Frame1 = lateControls<QGroupBox, 6>(this);
    LateControl<QStackedWidget> pageStack{this};
    LateControl<QPushButton> Command4{this}; // OK

    // -- Folder page --
    LateControls<QLineEdit, 2> Text2 = lateControls<QLineEdit, 2>(this);
    LateControls<QPushButton, 2> Command3 = lateControls<QPushButton, 2>(this);
    LateControls<QPushButton, 2> Command10 = lateControls<QPushButton, 2>(this);

    // -- Panel page: ticket-number labels, colours, panel pictures --
    LateControl<QCheckBox> Check1{this}; // show the ticket-number labels
    LateControl<QGroupBox> Frame3{this};
    LateControl<QLabel> Label15{this};
    LateControls<ColourButton, 3> Command5 = lateControls<ColourButton, 3>(this);
    LateControl<QComboBox> Combo2{this}; // numbering style
    LateControl<QCheckBox> Check2{this}; // leading zero on one-digit numbers
    LateControls<QRadioButton, 8> Option3 = lateControls<QRadioButton, 8>(this);
    LateControls<QGroupBox, 3> Frame6 = lateControls<QGroupBox, 3>(this);
    LateControls<QLineEdit, 3> txtSelectPanel = lateControls<QLineEdit, 3>(this);
    LateControls<QPushButton, 3> Command6 = lateControls<QPushButton, 3>(this);

    // -- Digit page: cell colours, the sample cell, extra cell contents --
    LateControls<ColourButton, 3> Command8 = lateControls<ColourButton, 3>(this);
    LateControl<Z_Degit> Z_Degit1{this};
    LateControls<QCheckBox, 5> Check3 = lateControls<QCheckBox, 5>(this);
    LateControls<QComboBox, 5> Combo4 = lateControls<QComboBox, 5>(this);

    // -- Stop-name page --
    LateControls<ColourButton, 2> Command9 = lateControls<ColourButton, 2>(this);
    LateControl<QComboBox> Combo3{this}; // font
    LateControl<QCheckBox> Check4{this}; // bold

    // -- Sound page --
    // Index 2 has no control: it reads null even once the pages are made.
    LateControls<QLineEdit, 11> txtSelectSound = lateControls<QLineEdit, 11>(this);
    LateControls<QPushButton, 11> cmdSelectSound = lateControls<QPushButton, 11>(this);
    LateControls<PageButton, 2> Option5 = lateControls<PageButton, 2>(this);
    LateControls<QGroupBox, 2> Frame2 = lateControls<QGroupBox, 2>(this);
    LateControl<QStackedWidget> soundStack{this};
    LateControls<QRadioButton, 2> Option6 = lateControls<QRadioButton, 2>(this);
    LateControls<QRadioButton, 4> Option2 = lateControls<QRadioButton, 4>(this);
    LateControls<QRadioButton, 2> Option7 = lateControls<QRadioButton, 2>(this);
    LateControl<QComboBox> Combo1{this}; // fare-data column that picks the step sound

    // -- Ticket page: plug-in, date --
    LateControl<QCheckBox> chkUseSeiriPrev{this};
    LateControl<QGroupBox> Frame10{this};
    LateControl<QLineEdit> txtSeiriPlgDir{this};
    LateControl<QPushButton> Command1{this};  // choose a plug-in
    LateControl<QPushButton> Command11{this}; // clear the plug-in choice
    LateControl<QListWidget> List1{this};
    LateControl<QPlainTextEdit> txtPlginComment{this};
    LateControl<QGroupBox> Frame7{this};
    LateControls<QRadioButton, 3> Option4 = lateControls<QRadioButton, 3>(this);
    LateControl<QLabel> Label14{this};
    LateControl<QLabel> Label10{this};
    LateControl<QPushButton> Command7{this}; // choose the fixed date
                                             // ==== end of the options dialog's controls ====

  signals:
    // OK was pressed; the apply step runs on it, then the dialog hides.
    void okClicked();

  public slots:
    // There is no cancel: Escape leaves the dialog open, and only OK hides it.
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    void buildControls();
    QWidget* createFolderPage();
    QWidget* createPanelPage();
    QWidget* createDigitPage();
    QWidget* createStopNamePage();
    QWidget* createSoundPage();
    QWidget* createTicketPage();
    void connectRules();
    void connectHandlers();
    void applyEnablingRules();
    void showPreviewColours();

    OptionSet options_;
    OptionBinder binder_;
    bool controlsBuilt_ = false;
    // What SetPlgin found for the ticket page before the page was made.
    QStringList pendingPluginLines_;
    QString pendingPluginRemarks_;

    // The custom colours every colour dialog of this window receives and may
    // change; the settings file keeps them between runs.
  public:
    std::array<quint32, 17>& customColors() { return customColors_; }
    const std::array<quint32, 17>& customColors() const { return customColors_; }

  private:
    std::array<quint32, 17> customColors_{};
};

} // namespace velodna
