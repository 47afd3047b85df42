#pragma once
// The operator console: route and section entry, stepping, display clear,
// backlight, the announcement tape buttons, the scroll sliders and the ticket
// preview pane.
#include "console/ConsoleSession.h"
#include "console/ui/frmCtlKeys.h"
#include "options/SettingsImage.h"
#include "sound/AnnouncementTape.h"

#include <QFrame>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSize;

namespace velodna {

class Form1;
class frmOption;
class SoundPlayer;
struct DisplayPlan;
struct OptionSet;

// A frame that reports a double-click on its own background.
class EntryPanel : public QFrame {
    Q_OBJECT
  public:
    using QFrame::QFrame;
  signals:
    void backgroundDoubleClicked();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class frmCtl : public QWidget, public TapeView {
    Q_OBJECT
  public:
    frmCtl(Form1* panel, frmOption* options, SoundPlayer* sound, QWidget* parent = nullptr);
    ~frmCtl() override;

    // The list panel's digit lists. They are made when the list panel first
    // comes to the front or its reset is pressed, or else once the start-up
    // has shown its first frame (the keypad is in front at a first start).
    void ensureDigitLists();

    // The tape is created after the console because it reports to it.
    void setTape(AnnouncementTape* tape)
    {
        tape_ = tape;
        session_.setTape(tape);
    }

    // Console load: panel title, key shapes, voice engine.
    void Form_Load();

    // Operations, named after the controls whose events run them.
    void CommandButton1_Click(int i);
    void List2_Click(int i);
    void List3_Click(int i);
    void Frame1_DblClick(int i);
    void Command1_Click(int i);
    void Command2_Click(int i);
    void Check1_Click();
    void Option4_Click(int i);
    void HScroll1_Change(int i);
    void Check4_Click();
    void Command4_Click();
    void Command8_Click();
    void cmdTapeNext_Click();
    void cmdTapeBack_Click();
    void cmdTapeStop_Click();
    void cmdTapeSet_Click();
    void MnuHideCopy_Click();
    // Writes fare-table row n to the panel; false when the update failed,
    // with the reason in failure (nothing is shown).
    bool DispData(int n, QString* failure = nullptr);

    // Index of the selected backlight button (0 OFF, 1 ON1, 2 ON2).
    int backlightIndex() const;
    // The shutdown sequence after a confirmed close.
    void shutdown();
    // The same sequence without the question, once: for an end asked for
    // from outside (the session ending, a termination signal). A close
    // question still open is answered by it.
    void endWithoutAsking();
    bool ended() const { return ended_; }

    // The button a key stands for (for Reset, that of the entry panel in
    // front), and whether its click is possible now: the button is enabled,
    // it lies on the entry panel in front where it belongs to one, and no
    // modal dialog is open.
    QAbstractButton* keyButton(ConsoleKey target, int index) const;
    bool keyReachable(ConsoleKey target, int index) const;
    // Clicks that button when its click is possible; false when it is not.
    bool pressKey(ConsoleKey target, int index);
    // 0 (the list panel) or 1 (the keypad panel), whichever is shown.
    int frontPanel() const;

    // For programs that drive the console from outside. Runs op after the
    // lamp test or synchronous sound under way, as a click would be run.
    void runAfterCurrent(std::function<void()> op) { runExclusive(std::move(op)); }
    // The entry written into the keypad's displays, as typed there.
    void enterOnKeypad(const QString& routeText, const QString& sectionText);
    // The reset with the given entry. When the route does not load, its
    // message is returned and nothing is shown.
    std::optional<QString> resetWith(const QString& routeText, const QString& sectionText);
    // The switches set as their own state change sets them.
    void setDisplayClear(bool on);
    void setBacklight(int i);

  signals:
    // After a reset has shown the first stop of its route.
    void routeShown();
    // After any other change of what the panel shows: a step, a tape step,
    // display clear on or off.
    void stopShown();

  public:
    // The operations the console's controls run, and their state.
    ConsoleSession& session() { return session_; }
    ConsoleState& state() { return session_.state(); }
    FareTable& table() { return session_.table(); }
    const OptionSet& options() const;

    // TapeView
    void setTapeGroupEnabled(bool on) override;
    void setTapeGroupCaption(const QString& caption) override;
    void setTapeButtonsEnabled(bool on) override;
    void reportReadingProblems(const QString& message) override;
    void showTapePosition(const QString& text) override;

    // Message boxes go through these so tests can answer them.
    std::function<void(const QString&)> showMessage;
    std::function<void(const QString& title, const QString& text)> showCritical;
    std::function<bool()> confirmClose;
    std::function<void()> onShutdown; // saves settings and ends the program
    std::function<int()> showOptionsModal;
    // Shows a notice without waiting for it to be closed (speech goes on).
    std::function<void(const QString&)> showNotice;

    // ==== Console window (frmCtl) controls ====
    // These names are the console's own. The options dialog has controls of
    // the same names (Check1, Check2, Check4, Combo1, Command1, Command4,
    // Command8, Frame1, Frame2, Frame6, Option4) that are different things:
    // frmCtl::Check2 is the late-night switch, frmOption::Check2 the
    // leading-zero switch.

    // -- Entry panels: Frame1(0) the digit lists, Frame1(1) the keypad --
    std::array<EntryPanel*, 2> Frame1{};
    std::array<QListWidget*, 5> List2{};           // route digits; null until ensureDigitLists()
    std::array<QListWidget*, 3> List3{};           // section digits; null until ensureDigitLists()
    std::array<QLabel*, 3> Label2{};               // keypad display: route, dash, section
    std::array<QPushButton*, 12> CommandButton1{}; // keypad: 0..9, 系統, 区間
    std::array<QPushButton*, 2> Command1{};        // リセット on each entry panel

    // -- Stepping and display clear --
    std::array<QPushButton*, 2> Command2{}; // データ戻し, データ送り
    QPushButton* Check1 = nullptr;          // 表示消去, a push-button style check box

    // -- Announcement tape group --
    QGroupBox* grpZ_Tape = nullptr;
    QPushButton* cmdTapeBack = nullptr;
    QPushButton* cmdTapeNext = nullptr;
    QPushButton* cmdTapeStop = nullptr;
    QPushButton* cmdTapeSet = nullptr;

    // -- Backlight group --
    QGroupBox* Frame2 = nullptr;
    std::array<QPushButton*, 3> Option4{}; // OFF, ON1, ON2 as push-button style option buttons

    // -- Scroll frame: the stop-name strip's sliders and the late-night switch --
    QFrame* Frame6 = nullptr;
    std::array<QLabel*, 2> Label3{};
    std::array<QLabel*, 2> Label1{};
    std::array<QScrollBar*, 2> HScroll1{};
    QCheckBox* Check2 = nullptr; // 深夜料金

    // -- Options, version and the preview pane's ">>" --
    QPushButton* Command4 = nullptr; // 設定...
    QPushButton* Command8 = nullptr; // ﾊﾞｰｼﾞｮﾝ
    QPushButton* Check4 = nullptr;   // >>: opens the ticket preview pane

    // -- Ticket preview pane --
    QLabel* Label4 = nullptr;
    QLabel* picSeirikenPrev = nullptr;
    QComboBox* Combo1 = nullptr; // company list
    QMenu* MnuHide = nullptr;    // the preview's context menu
    // ==== end of the console window's controls ====

    const QImage& previewImage() const { return preview_; }
    // The ticket plug-in's picture size; the preview box and its picture
    // take it (a size that is not positive is ignored) and start white.
    void setPreviewSize(const QSize& size);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    bool ended_ = false;
    void CreateWidgets();
    void ConnectWidgets();
    void play(const QString& path, const char* channel, qint16 synchronous);
    // A display plan onto the panel and the preview; false (with the reason)
    // when the update failed.
    bool applyPlan(const DisplayPlan& plan, QString* failure);
    // The same, a failure shown in the console's message box.
    void showPlan(const DisplayPlan& plan);
    void clearPreview();
    // Draws the ticket of the planned stop when the preview is switched on.
    void drawPreview(const DisplayPlan& plan);
    // The ticket of the stop on display drawn again, once a route is loaded:
    // after a company change and after the options dialog.
    void redrawPreview();
    void Combo1_Click();
    // Binds the console's keys on a window (the console or the panel).
    void installKeys(QWidget* window);
    bool loadRoute(QString* failure);
    // The lamp test and a synchronous sound wait with the windows painting
    // and answering. What would start another operation meanwhile (an
    // accessibility action, a close of the window; input itself stays
    // queued) is held back and run after it, in order.
    void runExclusive(std::function<void()> op);
    template <typename F> auto exclusively(F op)
    {
        return [this, op](auto... args) -> void {
            if constexpr (std::is_invocable_v<F, decltype(args)...>)
                runExclusive([op, args...] { op(args...); });
            else
                runExclusive(op);
        };
    }

    Form1* panel_;
    frmOption* options_;
    SoundPlayer* sound_;
    AnnouncementTape* tape_ = nullptr;
    ConsoleSession session_;
    QImage preview_;
    std::array<QRegion*, 12> keyShapes_{};
    QPointer<QMessageBox> notice_; // the notice on screen, reused for the next one
    int backlightToggled_ = -1;    // the backlight button whose state change last ran its handler
    int busy_ = 0;
    bool closingHeld_ = false; // the close that was held back is being done
    std::vector<std::function<void()>> heldBack_;

    // ---- Settings file (block 7) ----
  public:
    // Window position in twips, the two sliders, PanelChoice, ">>" and "深夜料金".
    void GetCtrlDataInfo(ConsoleFields& f) const;
    // Restores them in the file's order; a value a control cannot take (a
    // slider value outside its range, a panel or check value that does not
    // exist) stops the restore there and is returned.
    std::optional<SettingsFailure> SetCtrlDataInfo(const ConsoleFields& f);
};

} // namespace velodna
