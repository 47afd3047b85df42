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
#include <functional>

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

class frmOption : public QDialog {
    Q_OBJECT
  public:
    // When the pages' controls are made: at once, or when the dialog is
    // first shown (or ensureControls() is called). Until then the option
    // values are held and read as usual, and every control pointer below is
    // null.
    enum class Controls { Now, OnFirstShow };
    explicit frmOption(QWidget* parent = nullptr, Controls when = Controls::Now);

    void ensureControls();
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
    std::array<PageButton*, 6> Option1{};
    std::array<QGroupBox*, 6> Frame1{};
    QStackedWidget* pageStack = nullptr;
    QPushButton* Command4 = nullptr; // OK

    // -- Folder page --
    std::array<QLineEdit*, 2> Text2{};
    std::array<QPushButton*, 2> Command3{};
    std::array<QPushButton*, 2> Command10{};

    // -- Panel page: ticket-number labels, colours, panel pictures --
    QCheckBox* Check1 = nullptr; // show the ticket-number labels
    QGroupBox* Frame3 = nullptr;
    QLabel* Label15 = nullptr;
    std::array<ColourButton*, 3> Command5{};
    QComboBox* Combo2 = nullptr; // numbering style
    QCheckBox* Check2 = nullptr; // leading zero on one-digit numbers
    std::array<QRadioButton*, 8> Option3{};
    std::array<QGroupBox*, 3> Frame6{};
    std::array<QLineEdit*, 3> txtSelectPanel{};
    std::array<QPushButton*, 3> Command6{};

    // -- Digit page: cell colours, the sample cell, extra cell contents --
    std::array<ColourButton*, 3> Command8{};
    Z_Degit* Z_Degit1 = nullptr;
    std::array<QCheckBox*, 5> Check3{};
    std::array<QComboBox*, 5> Combo4{};

    // -- Stop-name page --
    std::array<ColourButton*, 2> Command9{};
    QComboBox* Combo3 = nullptr; // font
    QCheckBox* Check4 = nullptr; // bold

    // -- Sound page --
    // Index 2 has no control.
    std::array<QLineEdit*, 11> txtSelectSound{};
    std::array<QPushButton*, 11> cmdSelectSound{};
    std::array<PageButton*, 2> Option5{};
    std::array<QGroupBox*, 2> Frame2{};
    QStackedWidget* soundStack = nullptr;
    std::array<QRadioButton*, 2> Option6{};
    std::array<QRadioButton*, 4> Option2{};
    std::array<QRadioButton*, 2> Option7{};
    QComboBox* Combo1 = nullptr; // fare-data column that picks the step sound

    // -- Ticket page: plug-in, date --
    QCheckBox* chkUseSeiriPrev = nullptr;
    QGroupBox* Frame10 = nullptr;
    QLineEdit* txtSeiriPlgDir = nullptr;
    QPushButton* Command1 = nullptr;  // choose a plug-in
    QPushButton* Command11 = nullptr; // clear the plug-in choice
    QListWidget* List1 = nullptr;
    QPlainTextEdit* txtPlginComment = nullptr;
    QGroupBox* Frame7 = nullptr;
    std::array<QRadioButton*, 3> Option4{};
    QLabel* Label14 = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* Command7 = nullptr; // choose the fixed date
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
