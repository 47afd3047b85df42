#include "console/ui/frmCtl.h"

#include "common/AppInfo.h"
#include "common/Clock.h"
#include "common/FailureCode.h"
#include "common/Units.h"
#include "common/ui/TaskBar.h"
#include "common/ui/WindowFrame.h"
#include "common/ui/WindowRoles.h"
#include "console/Backlight.h"
#include "console/PanelPicture.h"
#include "console/ui/frmCtlLayout.h"
#include "console/ui/frmCtlLook.h"
#include "options/OptionSet.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "reslib/Cp932.h"
#include "reslib/ui/QVP4Res.h"
#include "sound/SoundPlayer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velodna {

namespace {

using consolelayout::Control;
using consolelayout::rectPx;
using namespace consolelook;

// Each control's look is one word (or a few) in its "look" property. The
// entry panels, the tape, backlight and scroll frames each carry one sheet
// for themselves and the controls on them, and the buttons placed straight on
// the console one each (a sheet on the console would restyle its company
// list too). A sheet is read once for the frame that holds it, where a sheet
// on each control would be read for each of them, and again when the control
// is first shown.
const char* const kLook = "look";

QPushButton* makeButton(QWidget* parent, const QString& caption, const QRect& r, const char* look)
{
    auto* b = new QPushButton(caption, parent);
    b->setGeometry(r);
    b->setAccessibleName(caption);
    b->setFocusPolicy(Qt::NoFocus);
    b->setProperty(kLook, QString::fromLatin1(look));
    return b;
}

QLabel* makeLabel(QWidget* parent, const QString& caption, const QRect& r, const char* look = nullptr)
{
    auto* l = new QLabel(caption, parent);
    l->setGeometry(r);
    l->setAccessibleName(caption);
    if (look)
        l->setProperty(kLook, QString::fromLatin1(look));
    return l;
}

QString joinedSelections(const QListWidget* const* lists, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        const QListWidgetItem* item = lists[i]->currentItem();
        if (item && item->isSelected())
            text += item->text();
    }
    return text;
}

} // namespace

void EntryPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (childAt(e->position().toPoint()) == nullptr)
        emit backgroundDoubleClicked();
    QFrame::mouseDoubleClickEvent(e);
}

frmCtl::frmCtl(Form1* panel, frmOption* options, SoundPlayer* sound, QWidget* parent)
    // A fixed dialog frame with only a close box.
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      panel_(panel), options_(options), sound_(sound),
      session_([this]() -> const OptionSet& { return this->options(); }, sound)
{
    showMessage = [this](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kAppTitle), text, QMessageBox::Ok, this);
        box.exec();
    };
    showCritical = [this](const QString& title, const QString& text) {
        QMessageBox::critical(this, title, text);
    };
    confirmClose = [this] {
        return QMessageBox::question(this, QStringLiteral("Velodnaの終了確認"),
                                     QStringLiteral("Velodnaを終了しますか？"),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    onShutdown = [] { QApplication::quit(); };
    showOptionsModal = [this] { return options_ ? options_->exec() : 0; };
    showNotice = [this](const QString& text) {
        // Not modal: the console and the speech carry on while it is shown.
        // It stands above the window that caused it: a dialog open over the
        // console (the voice dialog reads the readings file too) or the
        // console itself.
        QWidget* over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
        if (notice_ && notice_->parentWidget() != over)
            delete notice_;
        if (!notice_) {
            notice_ = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kAppTitle), QString(),
                                      QMessageBox::Ok, over);
            notice_->setWindowModality(Qt::NonModal);
            notice_->setAttribute(Qt::WA_DeleteOnClose);
        }
        notice_->setText(text);
        notice_->setAccessibleName(QString::fromLatin1(kAppTitle));
        notice_->show();
        notice_->raise();
    };

    // Screen readers meet the console as a dialog, as the window manager does.
    installWindowRoles();
    // Answered while the controls are made, for the window's first showing.
    prepareTaskBarHint();
    CreateWidgets();
    ConnectWidgets();
    installKeys(this);
}

frmCtl::~frmCtl()
{
    for (QRegion*& r : keyShapes_) {
        delete r;
        r = nullptr;
    }
}

const OptionSet& frmCtl::options() const
{
    static const OptionSet defaults;
    return options_ ? options_->options() : defaults;
}

void frmCtl::CreateWidgets()
{
    setWindowTitle(QString::fromUtf8(kConsoleTitle));
    setAccessibleName(windowTitle());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFixedSize(twipsToPx(consolelayout::kNarrowWidthTwips), twipsToPx(consolelayout::kClientHeightTwips));

    // Entry panels: the list panel and the keypad panel share one place.
    for (int i = 0; i < 2; ++i) {
        Frame1[i] = new EntryPanel(this);
        Frame1[i]->setGeometry(rectPx(Control::Frame1));
        Frame1[i]->setFrameShape(QFrame::Box);
        Frame1[i]->setAutoFillBackground(true);
        QPalette fp = Frame1[i]->palette();
        fp.setColor(QPalette::Window, QColor(0x30, 0x30, 0x38));
        fp.setColor(QPalette::WindowText, Qt::white);
        Frame1[i]->setPalette(fp);
    }
    Frame1[0]->setAccessibleName(QStringLiteral("系統設定"));
    Frame1[1]->setAccessibleName(QStringLiteral("テンキー"));

    // List panel.
    makeLabel(Frame1[0], QStringLiteral("系統設定"), rectPx(Control::ListTitle), "listTitle");
    makeLabel(Frame1[0], QStringLiteral("系　統"), rectPx(Control::ListRouteHeading), "listHeading");
    makeLabel(Frame1[0], QStringLiteral("区間"), rectPx(Control::ListSectionHeading), "listHeading");
    Command1[0] = makeButton(Frame1[0], QStringLiteral("リセット"), rectPx(Control::Command1_0), "yellow");

    // Keypad panel: digits 7 8 9 / 4 5 6 / 1 2 3 / 0, then 系統 and 区間.
    Label2[0] = makeLabel(Frame1[1], QString(), rectPx(Control::Label2_0), "display");
    Label2[1] = makeLabel(Frame1[1], QStringLiteral("-"), rectPx(Control::Label2_1), "dash");
    Label2[2] = makeLabel(Frame1[1], QString(), rectPx(Control::Label2_2), "display");
    Label2[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2[1]->setAlignment(Qt::AlignCenter);
    Label2[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2[0]->setAccessibleName(QStringLiteral("系統番号"));
    Label2[2]->setAccessibleName(QStringLiteral("区間番号"));
    auto key = [](int k) { return rectPx(consolelayout::nth(Control::CommandButton1_0, k)); };
    for (int d = 1; d <= 9; ++d)
        CommandButton1[d] = makeButton(Frame1[1], QString::number(d), key(d), "greyKey");
    CommandButton1[0] = makeButton(Frame1[1], QStringLiteral("0"), key(0), "greyKey");
    CommandButton1[10] = makeButton(Frame1[1], QStringLiteral("系統"), key(10), "yellowKey");
    CommandButton1[11] = makeButton(Frame1[1], QStringLiteral("区間"), key(11), "yellowKey");
    Command1[1] =
        makeButton(Frame1[1], QStringLiteral("リ\nセ\nッ\nト"), rectPx(Control::Command1_1), "yellow");
    Command1[1]->setAccessibleName(QStringLiteral("リセット"));
    Frame1[1]->raise(); // the keypad is in front at the very first start

    Check1 = makeButton(this, QStringLiteral("表示消去"), rectPx(Control::Check1), "plain");
    Check1->setCheckable(true);
    Check1->setEnabled(false);
    Command2[0] = makeButton(this, QStringLiteral("データ\n戻し"), rectPx(Control::Command2_0), "yellow");
    Command2[1] = makeButton(this, QStringLiteral("データ\n送り"), rectPx(Control::Command2_1), "yellow");
    Command2[0]->setAccessibleName(QStringLiteral("データ戻し"));
    Command2[1]->setAccessibleName(QStringLiteral("データ送り"));
    Command2[0]->setEnabled(false);
    Command2[1]->setEnabled(false);

    grpZ_Tape = new QGroupBox(QStringLiteral("音合使用不可"), this);
    grpZ_Tape->setGeometry(rectPx(Control::grpZ_Tape));
    grpZ_Tape->setProperty(kLook, QStringLiteral("tape"));
    grpZ_Tape->setAccessibleName(QStringLiteral("音合使用不可"));
    grpZ_Tape->setEnabled(false);
    cmdTapeBack = makeButton(grpZ_Tape, QStringLiteral("戻し"), rectPx(Control::cmdTapeBack), "green");
    cmdTapeNext = makeButton(grpZ_Tape, QStringLiteral("送り"), rectPx(Control::cmdTapeNext), "green");
    cmdTapeStop = makeButton(grpZ_Tape, QStringLiteral("■"), rectPx(Control::cmdTapeStop), "plain");
    cmdTapeSet = makeButton(grpZ_Tape, QStringLiteral("調整"), rectPx(Control::cmdTapeSet), "plain small");
    for (QPushButton* b : {cmdTapeBack, cmdTapeNext, cmdTapeStop, cmdTapeSet})
        b->setEnabled(false);

    Frame2 = new QGroupBox(QStringLiteral("バックライト"), this);
    Frame2->setGeometry(rectPx(Control::Frame2));
    Frame2->setProperty(kLook, QStringLiteral("frame"));
    Frame2->setAccessibleName(QStringLiteral("バックライト"));
    const char* const lightLooks[3] = {"plain light0", "plain light1", "plain light2"};
    const QString lightCaptions[3] = {QStringLiteral("OFF"), QStringLiteral("ON1"), QStringLiteral("ON2")};
    // Low enough in the frame that ">>", which overlaps the frame's corner,
    // leaves "ON2" uncovered.
    for (int i = 0; i < 3; ++i) {
        Option4[i] = makeButton(Frame2, lightCaptions[i], rectPx(consolelayout::nth(Control::Option4_0, i)),
                                lightLooks[i]);
        Option4[i]->setCheckable(true);
        Option4[i]->setAutoExclusive(true);
    }
    Option4[0]->setChecked(true);

    Frame6 = new QFrame(this);
    Frame6->setGeometry(rectPx(Control::Frame6));
    Frame6->setFrameShape(QFrame::Box);
    Frame6->setAccessibleName(QStringLiteral("停名スクロール"));
    Label3[0] = makeLabel(Frame6, QStringLiteral("ｽｸﾛｰﾙ速度"), rectPx(Control::Label3_0));
    Label1[0] = makeLabel(Frame6, QStringLiteral("1"), rectPx(Control::Label1_0));
    Label3[1] = makeLabel(Frame6, QStringLiteral("ｽｸﾛｰﾙ間隔"), rectPx(Control::Label3_1));
    Label1[1] = makeLabel(Frame6, QStringLiteral("0"), rectPx(Control::Label1_1));
    Label1[0]->setAccessibleName(QStringLiteral("スクロール速度の値"));
    Label1[1]->setAccessibleName(QStringLiteral("スクロール間隔の値"));
    for (int i = 0; i < 2; ++i) {
        HScroll1[i] = new QScrollBar(Qt::Horizontal, Frame6);
        HScroll1[i]->setGeometry(rectPx(i == 0 ? Control::HScroll1_0 : Control::HScroll1_1));
        // Larger values sit at the left end, as on the unit's console.
        HScroll1[i]->setInvertedAppearance(true);
        HScroll1[i]->setInvertedControls(true);
    }
    HScroll1[0]->setRange(1, 2000);
    HScroll1[0]->setValue(1);
    HScroll1[0]->setAccessibleName(QStringLiteral("ｽｸﾛｰﾙ速度"));
    HScroll1[1]->setRange(0, 3000);
    HScroll1[1]->setValue(0);
    HScroll1[1]->setSingleStep(10);
    HScroll1[1]->setPageStep(100);
    HScroll1[1]->setAccessibleName(QStringLiteral("ｽｸﾛｰﾙ間隔"));
    Check2 = new QCheckBox(QStringLiteral("深夜料金"), Frame6);
    Check2->setGeometry(rectPx(Control::Check2));
    Check2->setAccessibleName(QStringLiteral("深夜料金"));
    Check2->setFocusPolicy(Qt::NoFocus);

    Command4 = makeButton(this, QStringLiteral("設定..."), rectPx(Control::Command4), "plain");
    Command8 = makeButton(this, QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), rectPx(Control::Command8), "plain");
    Check4 = makeButton(this, QStringLiteral(">>"), rectPx(Control::Check4), "plain");
    Check4->setCheckable(true);
    Check4->setToolTip(QStringLiteral("整理券プレビューを開きます"));
    Check4->raise();

    Label4 = makeLabel(this, QStringLiteral("整理券プレビュー"), rectPx(Control::Label4));
    // The title starts one pixel inside the closed window; its text starts
    // just past the edge, so no sliver of it shows while the pane is closed.
    Label4->setContentsMargins(2, 0, 0, 0);
    picSeirikenPrev = new QLabel(this);
    picSeirikenPrev->setGeometry(rectPx(Control::picSeirikenPrev));
    picSeirikenPrev->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picSeirikenPrev->setAccessibleName(QStringLiteral("整理券プレビュー"));
    picSeirikenPrev->setContextMenuPolicy(Qt::NoContextMenu);
    clearPreview();
    Combo1 = new QComboBox(this);
    Combo1->setGeometry(rectPx(Control::Combo1));
    Combo1->setAccessibleName(QStringLiteral("社名"));

    MnuHide = new QMenu(this);
    QAction* copy = MnuHide->addAction(QStringLiteral("コピー(&C)"));
    connect(copy, &QAction::triggered, this, &frmCtl::MnuHideCopy_Click);

    // Once every control has its look: each is styled once, and the lists'
    // frames and inner areas take their sheet's border at once.
    Frame1[0]->setStyleSheet(kListPanel);
    Frame1[1]->setStyleSheet(kKeypadPanel);
    grpZ_Tape->setStyleSheet(kTapeFrame);
    Frame2->setStyleSheet(kBacklightFrame);
    Frame6->setStyleSheet(kScrollFrame);
    for (QPushButton* b : {Check1, Command4, Command8, Check4})
        b->setStyleSheet(kPlainButton);
    for (QPushButton* b : Command2)
        b->setStyleSheet(kYellowButton);
    Label4->setStyleSheet(kPreviewTitle);
}

void frmCtl::ensureDigitLists()
{
    if (List2[0])
        return;
    // Made into the list panel as it stands, its sheet set and (once the
    // console is shown) itself shown: each list is styled and laid out once,
    // when it is shown.
    auto makeDigitList = [&](Control place, const QString& name) {
        auto* w = new QListWidget(Frame1[0]);
        w->setGeometry(rectPx(place));
        w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Ten digits of one face and one fixed row height: the list measures
        // one of them instead of each.
        w->setUniformItemSizes(true);
        w->setProperty(kLook, QStringLiteral("digits"));
        w->setAccessibleName(name);
        w->setFocusPolicy(Qt::NoFocus);
        for (int d = 0; d <= 9; ++d)
            w->addItem(QString::number(d));
        w->setCurrentRow(-1);
        w->clearSelection();
        // Before the panel's reset button among its children, as when all
        // were made together (the order screen readers read them in).
        w->stackUnder(Command1[0]);
        return w;
    };
    for (int i = 0; i < 5; ++i) {
        List2[i] =
            makeDigitList(consolelayout::nth(Control::List2_0, i), QStringLiteral("系統 %1桁目").arg(i + 1));
        connect(List2[i], &QListWidget::itemClicked, this, exclusively([this, i] { List2_Click(i); }));
    }
    for (int i = 0; i < 3; ++i) {
        List3[i] =
            makeDigitList(consolelayout::nth(Control::List3_0, i), QStringLiteral("区間 %1桁目").arg(i + 1));
        connect(List3[i], &QListWidget::itemClicked, this, exclusively([this, i] { List3_Click(i); }));
    }
    if (Frame1[0]->isVisible())
        for (QListWidget* w :
             {List2[0], List2[1], List2[2], List2[3], List2[4], List3[0], List3[1], List3[2]})
            w->show();
}

void frmCtl::ConnectWidgets()
{
    for (int i = 0; i < 12; ++i)
        connect(CommandButton1[i], &QPushButton::clicked, this,
                exclusively([this, i] { CommandButton1_Click(i); }));
    for (int i = 0; i < 2; ++i) {
        connect(Frame1[i], &EntryPanel::backgroundDoubleClicked, this,
                exclusively([this, i] { Frame1_DblClick(i); }));
        connect(Command1[i], &QPushButton::clicked, this, exclusively([this, i] { Command1_Click(i); }));
        connect(Command2[i], &QPushButton::clicked, this, exclusively([this, i] { Command2_Click(i); }));
        connect(HScroll1[i], &QScrollBar::valueChanged, this, exclusively([this, i] { HScroll1_Change(i); }));
    }
    // The switches act on their state, whatever changed it: a click, a key,
    // a restore or an assistive technology's toggle.
    connect(Check1, &QPushButton::toggled, this, exclusively([this] { Check1_Click(); }));
    // Pressing the backlight button already lit runs it again too (so a
    // changed picture file can be reloaded); a press that lit it has already
    // run it through the state change.
    for (int i = 0; i < 3; ++i) {
        // Every click begins with a press, so a state change that no click
        // followed is forgotten there. A timer would not do: it fires inside
        // the modal loop of a message box the state change opened, and the
        // click that follows the box would then run the handler again.
        connect(Option4[i], &QPushButton::pressed, this, [this] { backlightToggled_ = -1; });
        connect(Option4[i], &QPushButton::toggled, this, exclusively([this, i](bool on) {
                    if (!on)
                        return;
                    backlightToggled_ = i;
                    Option4_Click(i);
                }));
        connect(Option4[i], &QPushButton::clicked, this, exclusively([this, i] {
                    if (backlightToggled_ != i)
                        Option4_Click(i);
                    backlightToggled_ = -1;
                }));
    }
    // The late-night fare shows from the next update on.
    connect(Check2, &QCheckBox::toggled, this, [this](bool on) { session_.setLateNight(on); });
    connect(Check4, &QPushButton::toggled, this, exclusively([this] { Check4_Click(); }));
    connect(Combo1, &QComboBox::currentIndexChanged, this, exclusively([this] { Combo1_Click(); }));
    connect(Command4, &QPushButton::clicked, this, exclusively([this] { Command4_Click(); }));
    connect(Command8, &QPushButton::clicked, this, exclusively([this] { Command8_Click(); }));
    connect(cmdTapeNext, &QPushButton::clicked, this, exclusively([this] { cmdTapeNext_Click(); }));
    connect(cmdTapeBack, &QPushButton::clicked, this, exclusively([this] { cmdTapeBack_Click(); }));
    connect(cmdTapeStop, &QPushButton::clicked, this, exclusively([this] { cmdTapeStop_Click(); }));
    connect(cmdTapeSet, &QPushButton::clicked, this, exclusively([this] { cmdTapeSet_Click(); }));
    picSeirikenPrev->installEventFilter(this);
}

void frmCtl::Form_Load()
{
    if (panel_) {
        panel_->setWindowTitle(QStringLiteral("Velodna - 型番:") + exeBaseName());
        installKeys(panel_);
    }
    // Rounded key shapes trim the keys' square edges.
    for (int i = 0; i < 12; ++i) {
        QPainterPath path;
        path.addRoundedRect(QRectF(2, 2, 26, 23), 1, 1);
        keyShapes_[i] = new QRegion(path.toFillPolygon().toPolygon());
        CommandButton1[i]->setMask(*keyShapes_[i]);
    }
    if (tape_)
        tape_->StartVoiceEngine();
}

void frmCtl::play(const QString& path, const char* channel, qint16 synchronous)
{
    if (sound_)
        sound_->PlayOnChannel(path, QString::fromLatin1(channel), synchronous, 0);
}

void frmCtl::CommandButton1_Click(int i)
{
    play(options().txtSelectSound[1], "S1", 0);
    if (i >= 0 && i <= 9) {
        const bool route = session_.state().EntryTarget == EntryTargetKind::Route;
        QLabel* target = route ? Label2[0] : Label2[2];
        if (target->text().size() >= (route ? 5 : 3))
            return;
        target->setText(target->text() + QString::number(i));
        target->setAccessibleName((route ? QStringLiteral("系統番号 ") : QStringLiteral("区間番号 ")) +
                                  target->text());
    } else if (i == 10) {
        session_.state().EntryTarget = EntryTargetKind::Route;
        Label2[0]->clear();
    } else if (i == 11) {
        session_.state().EntryTarget = EntryTargetKind::Section;
        Label2[2]->clear();
    }
}

void frmCtl::List2_Click(int)
{
    play(options().txtSelectSound[1], "S1", 0);
}

void frmCtl::List3_Click(int)
{
    play(options().txtSelectSound[0], "S1", 0);
}

void frmCtl::Frame1_DblClick(int i)
{
    if (i < 0 || i > 1)
        return;
    session_.state().PanelChoice = static_cast<qint16>(i);
    if (i == 1)
        ensureDigitLists(); // the list panel comes to the front
    Frame1[i]->lower();
}

void frmCtl::Command1_Click(int i)
{
    QString routeText;
    QString sectionText;
    if (i == 1) {
        routeText = Label2[0]->text();
        sectionText = Label2[2]->text();
    } else {
        ensureDigitLists();
        routeText = joinedSelections(List2.data(), 5);
        sectionText = joinedSelections(List3.data(), 3);
    }
    if (const std::optional<QString> failure = resetWith(routeText, sectionText))
        showMessage(*failure);
}

void frmCtl::enterOnKeypad(const QString& routeText, const QString& sectionText)
{
    Label2[0]->setText(routeText);
    Label2[0]->setAccessibleName(QStringLiteral("系統番号 ") + routeText);
    Label2[2]->setText(sectionText);
    Label2[2]->setAccessibleName(QStringLiteral("区間番号 ") + sectionText);
    // As after typing the section last: further digits go to the section.
    session_.state().EntryTarget = EntryTargetKind::Section;
}

std::optional<QString> frmCtl::resetWith(const QString& routeText, const QString& sectionText)
{
    const ConsoleSession::Reset reset = session_.reset(routeText, sectionText);
    if (!reset.loaded)
        return reset.message;
    if (panel_) {
        panel_->setStopName(reset.selectingName);
        panel_->lampTest();
    }
    // The lamp test is painted, then held while input waits in the queue.
    QCoreApplication::processEvents();
    clock().waitExcludingInput(reset.lampTestMs);
    Command2[0]->setEnabled(true);
    Command2[1]->setEnabled(true);
    Check1->setEnabled(true);
    showPlan(session_.afterLampTest());
    emit routeShown();
    return std::nullopt;
}

void frmCtl::Command2_Click(int i)
{
    if (const std::optional<DisplayPlan> plan = session_.step(i == 1)) {
        showPlan(*plan);
        emit stopShown();
    }
}

bool frmCtl::DispData(int n, QString* failure)
{
    return applyPlan(session_.planFor(n), failure);
}

bool frmCtl::applyPlan(const DisplayPlan& plan, QString* failure)
{
    if (panel_)
        panel_->show(plan.writes);
    drawPreview(plan);
    // Queued clicks wait until this stop is fully shown, so a step cannot
    // land between the fares and the name of another stop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (panel_)
        panel_->setStopName(plan.stopName);
    if (plan.overflow) {
        if (failure)
            *failure = fareOverflowMessage(*plan.overflow);
        return false;
    }
    return true;
}

void frmCtl::showPlan(const DisplayPlan& plan)
{
    QString failure;
    if (!applyPlan(plan, &failure))
        showMessage(failure);
}

void frmCtl::drawPreview(const DisplayPlan& plan)
{
    clearPreview();
    const OptionSet& o = options();
    if (!o.chkUseSeiriPrev)
        return;
    // A plug-in that is gone or no longer readable draws nothing: the
    // picture stays white.
    QV4_DrawSeiriken(o.txtSeiriPlgDir, &preview_, toCp932(plan.stopName), toCp932(plan.dateText),
                     toCp932(plan.timeText), plan.routeNumber, plan.ticketNo, plan.row,
                     static_cast<qint32>(Combo1->currentIndex()));
    picSeirikenPrev->setPixmap(QPixmap::fromImage(preview_));
}

void frmCtl::redrawPreview()
{
    // Before the first route there is no stop to print a ticket for.
    if (session_.state().StopCount <= 0)
        return;
    drawPreview(session_.current());
}

void frmCtl::Combo1_Click()
{
    redrawPreview();
}

void frmCtl::setPreviewSize(const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    picSeirikenPrev->resize(size);
    clearPreview();
}

void frmCtl::clearPreview()
{
    const QSize size = picSeirikenPrev->size();
    if (preview_.size() != size)
        preview_ = QImage(size, QImage::Format_RGB32);
    preview_.fill(Qt::white);
    picSeirikenPrev->setPixmap(QPixmap::fromImage(preview_));
}

void frmCtl::Check1_Click()
{
    const bool on = Check1->isChecked();
    const std::optional<DisplayPlan> plan = session_.setDisplayClear(on);
    const std::array<QWidget*, 5> locked{Frame1[0], Frame1[1], Command2[0], Command2[1], Frame6};
    if (on) {
        if (panel_)
            panel_->blank();
        for (QWidget* w : locked)
            w->setEnabled(false);
        grpZ_Tape->setEnabled(false);
    } else {
        for (QWidget* w : locked)
            w->setEnabled(true);
        if (panel_)
            panel_->resumeClock();
        grpZ_Tape->setEnabled(tape_ && tape_->VoiceAvailable() != 0);
        if (plan)
            showPlan(*plan);
    }
    emit stopShown();
}

void frmCtl::setDisplayClear(bool on)
{
    if (Check1->isChecked() == on)
        return;
    // The handler runs here rather than after the operation under way.
    {
        const QSignalBlocker quiet(Check1);
        Check1->setChecked(on);
    }
    Check1_Click();
}

int frmCtl::backlightIndex() const
{
    if (Option4[0]->isChecked())
        return 0;
    if (Option4[1]->isChecked())
        return 1;
    return 2;
}

void frmCtl::Option4_Click(int i)
{
    if (i < 0 || i >= kBacklightStateCount || !panel_)
        return;
    // Checking the button runs this again through its state change.
    if (!Option4[i]->isChecked()) {
        Option4[i]->setChecked(true);
        return;
    }
    const BacklightChoice choice = chooseBacklight(options(), i);
    if (!choice.userFile) {
        panel_->setPicture(panel_->imgRes(choice.builtIn));
    } else {
        // A missing file keeps the picture and says nothing; a failed load
        // keeps it too, and says why.
        const PictureLoad load = loadPanelPicture(choice.path);
        if (load.outcome == PictureOutcome::Loaded)
            panel_->setPicture(load.image);
        else if (load.outcome == PictureOutcome::Failed)
            showCritical(pictureFailureTitle(), pictureFailureMessage(load.code));
    }
    panel_->setLabelColour(choice.labelColour);
}

void frmCtl::setBacklight(int i)
{
    if (i < 0 || i >= kBacklightStateCount)
        return;
    // The button lit without its state change, which would be run after the
    // operation under way; the buttons it unlights have nothing to do.
    {
        const QSignalBlocker quiet(Option4[i]);
        Option4[i]->setChecked(true);
    }
    Option4_Click(i);
}

void frmCtl::HScroll1_Change(int i)
{
    Label1[i]->setText(QString::number(HScroll1[i]->value()));
    if (panel_)
        panel_->setStopNameScroll(static_cast<qint16>(HScroll1[0]->value()), HScroll1[1]->value());
}

void frmCtl::Check4_Click()
{
    if (Check4->isChecked()) {
        setFixedWidth(twipsToPx(consolelayout::kWideWidthTwips));
        // The console usually sits at the screen's right edge; the opened
        // pane moves it left rather than opening off the screen.
        if (const QScreen* screen = this->screen()) {
            const QRect frame = frameRect(*this);
            const int overflow = frame.right() - screen->geometry().right();
            if (overflow > 0)
                placeFrame(*this, QPoint(qMax(screen->geometry().left(), frame.x() - overflow), frame.y()));
        }
        Check4->setText(QStringLiteral("<<"));
        Check4->setToolTip(QStringLiteral("整理券プレビューを隠します"));
    } else {
        setFixedWidth(twipsToPx(consolelayout::kNarrowWidthTwips));
        Check4->setText(QStringLiteral(">>"));
        Check4->setToolTip(QStringLiteral("整理券プレビューを開きます"));
    }
    Check4->setAccessibleName(Check4->text());
}

void frmCtl::Command4_Click()
{
    if (panel_)
        panel_->setEnabled(false);
    setEnabled(false);
    showOptionsModal();
    if (panel_)
        panel_->setEnabled(true);
    setEnabled(true);
    if (panel_) {
        panel_->setStopName(QString());
        panel_->setStopName(session_.currentStopName());
    }
    // A plug-in or date chosen in the dialog shows on the stop on display.
    redrawPreview();
}

void frmCtl::Command8_Click()
{
    const QString text = QStringLiteral("型番：") + exeBaseName() + QStringLiteral("\r\nバージョン：") +
                         QStringLiteral("%1.%2.%3")
                             .arg(VELODNA_VERSION_MAJOR)
                             .arg(VELODNA_VERSION_MINOR)
                             .arg(VELODNA_VERSION_PATCH) +
                         QStringLiteral("\r\n");
    if (panel_)
        panel_->setEnabled(false);
    Call_dlg110(this, 1, text);
    if (panel_)
        panel_->setEnabled(true);
}

void frmCtl::cmdTapeNext_Click()
{
    if (const std::optional<DisplayPlan> plan = session_.tapeNext()) {
        showPlan(*plan);
        emit stopShown();
    }
}

void frmCtl::cmdTapeBack_Click()
{
    if (const std::optional<DisplayPlan> plan = session_.tapeBack()) {
        showPlan(*plan);
        emit stopShown();
    }
}

void frmCtl::cmdTapeStop_Click()
{
    session_.tapeStop();
}

void frmCtl::cmdTapeSet_Click()
{
    if (tape_)
        tape_->AdjustVoice();
}

void frmCtl::MnuHideCopy_Click()
{
    QClipboard* cb = QGuiApplication::clipboard();
    cb->clear();
    cb->setImage(preview_);
}

bool frmCtl::eventFilter(QObject* o, QEvent* e)
{
    if (o == picSeirikenPrev && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton) {
            MnuHide->popup(me->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

int frmCtl::frontPanel() const
{
    // Siblings are stacked in the order of their parent's children: the
    // later one is drawn on top.
    const QObjectList& stack = children();
    return stack.indexOf(Frame1[1]) > stack.indexOf(Frame1[0]) ? 1 : 0;
}

QAbstractButton* frmCtl::keyButton(ConsoleKey target, int index) const
{
    switch (target) {
    case ConsoleKey::Digit:
        return index >= 0 && index <= 9 ? CommandButton1[index] : nullptr;
    case ConsoleKey::Route:
        return CommandButton1[10];
    case ConsoleKey::Section:
        return CommandButton1[11];
    case ConsoleKey::Reset:
        return Command1[frontPanel()];
    case ConsoleKey::DataForward:
        return Command2[1];
    case ConsoleKey::DataBack:
        return Command2[0];
    case ConsoleKey::TapeNext:
        return cmdTapeNext;
    case ConsoleKey::TapeBack:
        return cmdTapeBack;
    case ConsoleKey::TapeStop:
        return cmdTapeStop;
    case ConsoleKey::DisplayClear:
        return Check1;
    }
    return nullptr;
}

bool frmCtl::keyReachable(ConsoleKey target, int index) const
{
    QAbstractButton* button = keyButton(target, index);
    // isEnabled also covers a disabled frame or console around the button.
    if (!button || !button->isEnabled() || QApplication::activeModalWidget())
        return false;
    // A button on the entry panel behind is covered by the one in front.
    for (int i = 0; i < 2; ++i)
        if (Frame1[i]->isAncestorOf(button) && frontPanel() != i)
            return false;
    return true;
}

bool frmCtl::pressKey(ConsoleKey target, int index)
{
    if (!keyReachable(target, index))
        return false;
    keyButton(target, index)->click();
    return true;
}

void frmCtl::installKeys(QWidget* window)
{
    for (const ConsoleKeyBinding& b : consoleKeyBindings()) {
        for (const QKeyCombination& key : b.keys) {
            if (key.key() == Qt::Key_unknown)
                continue;
            auto* shortcut = new QShortcut(QKeySequence(key), window);
            shortcut->setContext(Qt::WindowShortcut);
            // A held key presses once, as a held mouse button does.
            shortcut->setAutoRepeat(false);
            const ConsoleKey target = b.target;
            const int index = b.index;
            connect(shortcut, &QShortcut::activated, this,
                    [this, target, index] { pressKey(target, index); });
        }
        if (window != this)
            continue;
        const QString tip = QStringLiteral("キー：") + b.keyText;
        if (b.target == ConsoleKey::Reset) {
            Command1[0]->setToolTip(tip);
            Command1[1]->setToolTip(tip);
        } else if (QAbstractButton* button = keyButton(b.target, b.index)) {
            button->setToolTip(tip);
        }
    }
}

void frmCtl::showEvent(QShowEvent* e)
{
    // Before the window is mapped, so the window manager reads it with the
    // window's first state.
    if (!e->spontaneous())
        velodna::keepOutOfTaskBar(this);
    QWidget::showEvent(e);
}

void frmCtl::setTapeGroupEnabled(bool on)
{
    grpZ_Tape->setEnabled(on);
}

void frmCtl::setTapeGroupCaption(const QString& caption)
{
    grpZ_Tape->setTitle(caption);
    grpZ_Tape->setAccessibleName(caption);
}

void frmCtl::showTapePosition(const QString& text)
{
    // The group's caption and layout stay as they are; the position is its
    // tooltip, and what a screen reader says of it.
    grpZ_Tape->setToolTip(text);
    grpZ_Tape->setAccessibleDescription(text);
}

void frmCtl::reportReadingProblems(const QString& message)
{
    if (showNotice)
        showNotice(message);
}

void frmCtl::setTapeButtonsEnabled(bool on)
{
    for (QPushButton* b : {cmdTapeNext, cmdTapeBack, cmdTapeStop, cmdTapeSet})
        b->setEnabled(on);
}

void frmCtl::runExclusive(std::function<void()> op)
{
    if (busy_ > 0) {
        heldBack_.push_back(std::move(op));
        return;
    }
    ++busy_;
    op();
    --busy_;
    if (!heldBack_.empty())
        QTimer::singleShot(0, this, [this] {
            if (busy_ > 0 || heldBack_.empty())
                return;
            auto next = std::move(heldBack_.front());
            heldBack_.erase(heldBack_.begin());
            runExclusive(std::move(next));
        });
}

void frmCtl::closeEvent(QCloseEvent* e)
{
    // Closing the windows is part of the application's quit, after the end.
    if (ended_) {
        e->accept();
        return;
    }
    // A close asked for during the lamp test or a synchronous sound comes
    // after it: the operation under way still needs the windows.
    if (busy_ > 0 && !closingHeld_) {
        e->ignore();
        heldBack_.push_back([this] {
            closingHeld_ = true;
            close();
            closingHeld_ = false;
        });
        return;
    }
    const bool yes = confirmClose();
    // The program may have been ended while the question was shown.
    if (ended_) {
        e->accept();
        return;
    }
    if (!yes) {
        e->ignore();
        return;
    }
    e->accept();
    ended_ = true;
    shutdown();
}

void frmCtl::endWithoutAsking()
{
    if (ended_)
        return;
    ended_ = true;
    shutdown();
}

void frmCtl::shutdown()
{
    if (panel_) {
        panel_->setStopName(QString());
        panel_->DeleteRgn();
    }
    for (int i = 0; i < 12; ++i) {
        CommandButton1[i]->clearMask();
        delete keyShapes_[i];
        keyShapes_[i] = nullptr;
    }
    if (sound_)
        sound_->CloseAllChannels();
    if (tape_)
        tape_->ReleaseVoiceEngine();
    if (onShutdown)
        onShutdown();
}

// ---- Settings file (block 7) ----

void frmCtl::GetCtrlDataInfo(ConsoleFields& f) const
{
    const QPoint at = framePosition(*this);
    f.Left = at.x() * kTwipsPerPixel;
    f.Top = at.y() * kTwipsPerPixel;
    f.HScroll1 = {HScroll1[0]->value(), HScroll1[1]->value()};
    f.PanelChoice = session_.state().PanelChoice;
    f.Check4 = Check4->isChecked() ? 1 : 0;
    f.Check2 = Check2->isChecked() ? 1 : 0;
}

std::optional<SettingsFailure> frmCtl::SetCtrlDataInfo(const ConsoleFields& f)
{
    auto refused = [](const QString& name, qint32 v) {
        return SettingsFailure{kInvalidPropertyValue,
                               QStringLiteral("プロパティの値が無効です。(frmCtl.%1 = %2)").arg(name).arg(v),
                               QStringLiteral("frmCtl.") + name};
    };
    placeFrame(*this,
               QPoint(qRound(f.Left / double(kTwipsPerPixel)), qRound(f.Top / double(kTwipsPerPixel))));
    for (int i = 0; i < 2; ++i) {
        QScrollBar* bar = HScroll1[i];
        if (f.HScroll1[i] < bar->minimum() || f.HScroll1[i] > bar->maximum())
            return refused(QStringLiteral("HScroll1(%1)").arg(i), f.HScroll1[i]);
        bar->setValue(f.HScroll1[i]);
    }
    if (f.PanelChoice < 0 || f.PanelChoice > 1)
        return refused(QStringLiteral("PanelChoice"), f.PanelChoice);
    session_.state().PanelChoice = f.PanelChoice;
    if (f.Check4 < 0 || f.Check4 > 1)
        return refused(QStringLiteral("Check4"), f.Check4);
    Check4->setChecked(f.Check4 == 1); // a change widens or narrows the window
    if (f.Check2 < 0 || f.Check2 > 1)
        return refused(QStringLiteral("Check2"), f.Check2);
    Check2->setChecked(f.Check2 == 1);
    Frame1_DblClick(session_.state().PanelChoice);
    return std::nullopt;
}

} // namespace velodna
