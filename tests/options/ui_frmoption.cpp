/*
 * Works the options dialog as a user and as the program would, and checks that its controls and
 * the values from options() agree. Values go in through setOptions, through a restore from stored
 * fields or through simulated input, and are read back from the fields, the controls and the
 * preview. A fixture makes a dialog under a fixed clock for each test. Some tests build two more,
 * one with its pages made at once and one that makes them when first needed, and compare the two
 * after the same input.
 */
#include "common/Clock.h"
#include "common/PanelCells.h"
#include "options/OptionLists.h"
#include "options/SettingDescriptors.h"
#include "options/ui/ColourButton.h"
#include "options/ui/WrapButtons.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Z_Degit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace velodna;

namespace {

// Gives each test a freshly loaded dialog and a clock standing at 8:00 on 5 March 2009.
class OptionDialog : public ::testing::Test {
  protected:
    void SetUp() override
    {
        clock_.setWallClock(QDateTime(QDate(2009, 3, 5), QTime(8, 0)));
        // The clock must be set before the dialog is made, because loading fills Label10 from the
        // date.
        setClock(&clock_);
        dlg = std::make_unique<frmOption>();
    }
    void TearDown() override
    {
        // The dialog goes first, while the clock it was made under is still set.
        dlg.reset();
        setClock(nullptr);
    }
    // Clicks as a user would, so the button's own handling runs.
    static void click(QAbstractButton* b)
    {
        // Check boxes and radio buttons react on their indicator and caption, not on the empty
        // space to the right. A press 6 pixels from the left edge hits even when the caption is
        // short.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }

    ManualClock clock_;
    std::unique_ptr<frmOption> dlg;
};

} // namespace

TEST_F(OptionDialog, WindowIsAFixedHiddenDialogWithoutCloseBox)
{
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("オプション"));
    // Taller than its layout's 374 pixels by what the ticket page's ten
    // property lines need beyond the layout's 64.
    EXPECT_EQ(dlg->width(), 638);
    EXPECT_EQ(dlg->height(), 374 + dlg->List1->height() - 64);
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    EXPECT_TRUE(dlg->isHidden());
    // A title bar without buttons; a tool window stays out of the task bar.
    EXPECT_EQ(dlg->windowType(), Qt::Tool);
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowTitleHint);
    for (Qt::WindowType button :
         {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(dlg->windowFlags() & button) << std::hex << int(button);
}

TEST_F(OptionDialog, LoadLeavesTheDefaults)
{
    OptionSet expected;
    // The date is the one value that loading adds to the defaults.
    expected.Label10 = QStringLiteral("2009/03/05");
    EXPECT_EQ(dlg->options(), expected);

    // One row for each list. Checking the last text as well as the count shows that the right
    // entries were loaded, not merely the right number.
    struct ListCase {
        QComboBox* combo;
        int count, index;
        const char* last;
    };
    const ListCase lists[] = {
        {dlg->Combo4[0], 70, 0, "70"},
        {dlg->Combo4[1], 70, 0, "70"},
        {dlg->Combo4[2], 70, 0, "70"},
        {dlg->Combo4[3], 70, 0, "70"},
        {dlg->Combo4[4], 150, 0, "150"},
        {dlg->Combo1, 150, 0, "150"},
        {dlg->Combo2, 12, 0, "(無地)、2,3... 70"},
        {dlg->Combo3, 5, -1, "英数字はゴシック、それ以外は明朝"},
    };
    for (const ListCase& c : lists) {
        SCOPED_TRACE(c.combo->accessibleName().toStdString());
        EXPECT_EQ(c.combo->count(), c.count);
        EXPECT_EQ(c.combo->currentIndex(), c.index);
        // The expected texts are plain char strings holding UTF-8, so they are converted
        // explicitly.
        EXPECT_EQ(c.combo->itemText(c.count - 1), QString::fromUtf8(c.last));
    }
    EXPECT_EQ(dlg->Combo2->itemText(0), QStringLiteral("1,2,3... 70 （既定の表示）"));
    EXPECT_EQ(dlg->Combo4[0]->itemText(0), QStringLiteral("1"));

    // Controls show the defaults, not only the fields.
    EXPECT_TRUE(dlg->Option3[0]->isChecked());
    EXPECT_TRUE(dlg->Option3[7]->isChecked() && dlg->Option3[3]->isChecked() && dlg->Option3[4]->isChecked());
    EXPECT_TRUE(dlg->Option6[1]->isChecked());
    EXPECT_TRUE(dlg->Option7[0]->isChecked());
    EXPECT_TRUE(dlg->Option2[0]->isChecked() && dlg->Option2[2]->isChecked());
    EXPECT_TRUE(dlg->Option4[0]->isChecked());
    EXPECT_EQ(dlg->Command8[2]->colour(), 0x0072D2F8u);
    EXPECT_EQ(dlg->Label10->text(), QStringLiteral("2009/03/05"));

    // Index 2 has no text box and no button. Code that walks these arrays has to allow for the
    // null pointer there.
    EXPECT_EQ(dlg->txtSelectSound[2], nullptr);
    EXPECT_EQ(dlg->cmdSelectSound[2], nullptr);
    for (int k : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10})
        EXPECT_NE(dlg->txtSelectSound[k], nullptr) << k;

    EXPECT_EQ(dlg->Z_Degit1->DegitSize(), 0);
    EXPECT_EQ(dlg->Z_Degit1->Value().toInt(), 123);
    EXPECT_TRUE(dlg->Option1[0]->isChecked());
    // The dialog opens on the first page, but its sound page opens on sub-page 1, not 0.
    EXPECT_EQ(dlg->pageStack->currentWidget(), dlg->Frame1[0]);
    EXPECT_TRUE(dlg->Option5[1]->isChecked());
    EXPECT_EQ(dlg->soundStack->currentWidget(), dlg->Frame2[1]);
    EXPECT_TRUE(dlg->txtPlginComment->isReadOnly());
    EXPECT_EQ(dlg->txtPlginComment->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(OptionDialog, UserEditsReachTheFieldsAtOnce)
{
    // Shown first because the simulated keys and clicks below are meant for visible controls.
    dlg->show();
    QTest::keyClicks(dlg->Text2[0], QStringLiteral("D:\\"));
    // Japanese arrives through the input method, as a committed string.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("運賃"));
    // The event is handled before sendEvent returns, so the field can be checked at once. The
    // committed text lands at the cursor, behind the typed D:\.
    QCoreApplication::sendEvent(dlg->Text2[0], &commit);
    EXPECT_EQ(dlg->options().Text2[0], QStringLiteral("D:\\運賃"));

    // Each page is opened before a control on it is used, because controls on the other pages are
    // not visible.
    dlg->Option1[4]->click();
    QTest::keyClicks(dlg->txtSelectSound[7], QStringLiteral("step.wav"));
    EXPECT_EQ(dlg->options().txtSelectSound[7], QStringLiteral("step.wav"));

    click(dlg->Option2[1]);
    EXPECT_FALSE(dlg->options().Option2[0]);
    EXPECT_TRUE(dlg->options().Option2[1]);
    EXPECT_TRUE(dlg->options().Option2[2]) << "the other sub-page's group is untouched";

    // A selection changed by code reaches the field as one made by the user does.
    dlg->Combo1->setCurrentIndex(149);
    EXPECT_EQ(dlg->options().Combo1, 149);

    dlg->Option1[2]->click();
    click(dlg->Check3[3]);
    EXPECT_EQ(dlg->options().Check3[3], 1);
    dlg->Command8[1]->setColour(0x00112233);
    EXPECT_EQ(dlg->options().Command8[1], 0x00112233u);
    // Command8 colours the fare cells, and its second colour is the preview's base colour.
    EXPECT_EQ(dlg->Z_Degit1->BaseForeColor(), 0x00112233u) << "the preview follows the colour buttons";

    dlg->Option1[5]->click();
    click(dlg->chkUseSeiriPrev);
    click(dlg->Option4[2]);
    EXPECT_EQ(dlg->options().Option4, (std::array<bool, 3>{false, false, true}));
}

TEST_F(OptionDialog, SetOptionsRoundTripsEveryField)
{
    OptionSet o;
    o.Text2 = {QStringLiteral("C:\\運賃"), QStringLiteral("C:\\放送")};
    o.Check1 = 1;
    o.Command5 = {0x00010203, 0x00040506, 0x00070809};
    o.Combo2 = 11;
    o.Check2 = 1;
    // The option groups here select members other than their defaults, so a button that did not
    // follow would show in the comparison.
    o.Option3 = {false, true, true, false, false, true, true, false};
    o.txtSelectPanel = {QStringLiteral("off.bmp"), QStringLiteral("on1.gif"), QStringLiteral("on2.jpg")};
    o.Command8 = {0x000A0B0C, 0x000D0E0F, 0x00101112};
    o.Check3 = {1, 1, 1, 1, 1};
    // The highest index differs within the array: 69 for the lists of 70 entries, 149 for the last
    // one with 150.
    o.Combo4 = {69, 1, 2, 3, 149};
    o.Command9 = {0x00131415, 0x00161718};
    o.Combo3 = 4;
    o.Check4 = 1;
    for (int k = 0; k < 11; ++k)
        if (k != 2)
            o.txtSelectSound[k] = QStringLiteral("s%1.wav").arg(k);
    o.Option2 = {false, true, false, true};
    o.Option6 = {true, false};
    o.Option7 = {false, true};
    o.Combo1 = 149;
    o.chkUseSeiriPrev = 1;
    o.txtSeiriPlgDir = QStringLiteral("C:\\券\\a.4SP");
    o.Option4 = {false, false, true};
    o.Label10 = QStringLiteral("2001/02/03");

    // One call has to bring the fields, the controls and the preview to the new values.
    dlg->setOptions(o);
    EXPECT_EQ(dlg->options(), o);
    EXPECT_EQ(dlg->Combo2->currentIndex(), 11);
    EXPECT_TRUE(dlg->Option3[5]->isChecked());
    EXPECT_EQ(dlg->Command9[1]->colour(), 0x00161718u);
    EXPECT_EQ(dlg->txtSeiriPlgDir->text(), o.txtSeiriPlgDir);
    EXPECT_EQ(dlg->Label10->text(), QStringLiteral("2001/02/03"));
    EXPECT_EQ(dlg->Z_Degit1->DegitForeColor(), 0x00101112u);

    // And back: the same dialog takes the defaults again.
    dlg->setOptions(OptionSet{});
    // The default Label10 is empty and stays so: today's date is filled in on loading, not by
    // setOptions.
    EXPECT_EQ(dlg->options(), OptionSet{});
    EXPECT_TRUE(dlg->Option3[0]->isChecked());
    EXPECT_EQ(dlg->Combo3->currentIndex(), -1);
}

TEST_F(OptionDialog, DamagedValuesAreShownAsTheControlsCanHoldThem)
{
    OptionSet o;
    // A check box holds only on or off, so a 2 is kept as 1.
    o.Check1 = 2;
    o.Combo4[0] = 500;
    o.Combo1 = -7;
    o.Option4 = {false, false, false};
    o.Command9[0] = 0xFF123456;
    dlg->setOptions(o);
    const OptionSet& now = dlg->options();
    EXPECT_EQ(now.Check1, 1);
    EXPECT_EQ(now.Combo4[0], 0) << "an index beyond the list keeps the selection";
    EXPECT_EQ(now.Combo1, 0);
    // With no button selected the group falls back to its default member, the first.
    EXPECT_EQ(now.Option4, (std::array<bool, 3>{true, false, false}));
    // A colour keeps its lower three bytes: 0xFF123456 becomes 0x00123456.
    EXPECT_EQ(now.Command9[0], 0x00123456u);
}

// A dialog whose pages are made on first show holds and reads the values as
// one made with its pages, damaged values included, and its pages show them
// once made.
TEST_F(OptionDialog, PagesMadeLaterHoldAndShowTheSameValues)
{
    OptionSet full;
    // 40000 characters is more than the 32767 a text setting may hold, so the two dialogs must
    // also agree on how it is cut.
    full.Text2 = {QStringLiteral("C:\\運賃"), QString(40000, QLatin1Char('x'))};
    full.Check1 = 1;
    full.Combo2 = 11;
    full.Option3 = {false, true, true, false, false, true, true, false};
    full.Check3 = {1, 0, 1, 0, 1};
    full.Combo4 = {69, 1, 2, 3, 149};
    full.Command8 = {0x000A0B0C, 0x000D0E0F, 0x00101112};
    full.Combo3 = 4;
    full.chkUseSeiriPrev = 1;
    // The list values lie just outside their ranges, such as 12 for a list of 12 entries or 70 for
    // one of 70. Option2 has two buttons selected in its first group and none in its second.
    OptionSet damaged;
    damaged.Check1 = 2;
    damaged.Check3[3] = -1;
    damaged.Combo2 = 12;
    damaged.Combo4 = {70, -2, 0, 0, 150};
    damaged.Combo3 = 5;
    damaged.Combo1 = -7;
    damaged.Option4 = {false, false, false};
    damaged.Option2 = {true, true, false, false};
    damaged.Command9[0] = 0xFF123456;
    const struct {
        const char* what;
        OptionSet first, second;
    } cases[] = {
        {"full", full, full},
        {"damaged", damaged, damaged},
        {"damaged over full", full, damaged},
    };
    for (const auto& c : cases) {
        frmOption now;
        frmOption later(nullptr, frmOption::Controls::OnFirstShow);
        for (const OptionSet& o : {c.first, c.second}) {
            now.setOptions(o);
            later.setOptions(o);
        }
        // Asserted before any control of later is touched, since reaching for one would make the
        // pages.
        ASSERT_FALSE(later.hasControls()) << c.what << ": taking values made the pages";
        EXPECT_EQ(later.options(), now.options()) << c.what;

        later.show();
        ASSERT_TRUE(later.hasControls()) << c.what;
        EXPECT_EQ(later.options(), now.options()) << c.what << ": making the pages changed a value";
        EXPECT_EQ(later.Combo4[0]->currentIndex(), now.Combo4[0]->currentIndex()) << c.what;
        EXPECT_EQ(later.Combo3->currentIndex(), now.Combo3->currentIndex()) << c.what;
        EXPECT_EQ(later.Text2[1]->text(), now.Text2[1]->text()) << c.what;
        EXPECT_EQ(later.Option3[5]->isChecked(), now.Option3[5]->isChecked()) << c.what;
        EXPECT_EQ(later.Frame3->isEnabled(), now.Frame3->isEnabled()) << c.what;
        EXPECT_EQ(later.Combo4[3]->isEnabled(), now.Combo4[3]->isEnabled()) << c.what;
        // isVisibleTo tells whether the frame would show if the dialog were shown. That is needed
        // because now is never shown.
        EXPECT_EQ(later.Frame6[0]->isVisibleTo(&later), now.Frame6[0]->isVisibleTo(&now)) << c.what;
        EXPECT_EQ(later.Z_Degit1->DegitForeColor(), now.Z_Degit1->DegitForeColor()) << c.what;
        later.hide();
    }
}

// Values restored from a settings file reach a dialog without its pages as
// they reach one with them: the restore takes colours and texts as stored,
// and the controls decide what is kept of them.
TEST_F(OptionDialog, RestoredValuesReadTheSameWithOrWithoutPages)
{
    // Starts from the defaults in stored form, so only the five settings changed below can make a
    // difference.
    OptionFields f = optionFieldsFrom(OptionSet{});
    // Finds a setting by the name used in the list and returns a typed pointer into f. The
    // std::get below must name the field's exact type, or it throws.
    const auto stored = [&f](const char* name) {
        return findSetting(QString::fromLatin1(name))->inStored(f);
    };
    *std::get<quint32*>(stored("Command5(1)")) = 0xFF00FF00u;
    *std::get<quint32*>(stored("Command9(0)")) = 0x80123456u;
    *std::get<QString*>(stored("Text2(0)")) = QString(kOptionTextMaxLength + 9, QLatin1Char('y'));
    *std::get<QString*>(stored("txtSelectSound(8)")) = QString(kOptionTextMaxLength, QLatin1Char('z'));
    *std::get<qint16*>(stored("Combo3")) = 3;

    frmOption now;
    frmOption later(nullptr, frmOption::Controls::OnFirstShow);
    // A result without a value means that the restore met no failure.
    ASSERT_FALSE(SetOptionInfo(now, f, {}).has_value());
    ASSERT_FALSE(SetOptionInfo(later, f, {}).has_value());
    ASSERT_FALSE(later.hasControls()) << "the restore made the pages";
    EXPECT_EQ(later.options(), now.options());
    EXPECT_EQ(later.options().Command9[0], 0x00123456u);
    // The stored text is nine characters over the limit, and the dialog without pages has already
    // cut it.
    EXPECT_EQ(later.options().Text2[0].size(), kOptionTextMaxLength);
    // Reading the text through the control is what makes the pages of later, as the next line
    // confirms.
    EXPECT_EQ(later.Text2[0]->text(), now.Text2[0]->text());
    ASSERT_TRUE(later.hasControls());
    EXPECT_EQ(later.options(), now.options()) << "making the pages changed a value";
}

// However a control is first reached, the pages are made for it: no caller
// finds one missing.
TEST_F(OptionDialog, PagesAreMadeForTheFirstReader)
{
    OptionSet o;
    o.Combo3 = 2;
    o.Check1 = 1;
    const struct {
        const char* what;
        // Each reader reaches a control in a different way, since each way goes through its own
        // operator or conversion.
        bool (*read)(const frmOption&);
    } readers[] = {
        {"through the control", [](const frmOption& d) { return d.Combo3->currentIndex() == 2; }},
        {"as a pointer",
         [](const frmOption& d) {
             QCheckBox* c = d.Check1;
             return c && c->isChecked();
         }},
        {"an array's member",
         [](const frmOption& d) { return d.Combo4[3] && d.Combo4[3]->count() == kFareCellCount; }},
        {"walking an array",
         [](const frmOption& d) {
             for (QRadioButton* r : d.Option4)
                 if (!r)
                     return false;
             return true;
         }},
    };
    for (const auto& r : readers) {
        // A new dialog for each reader, because the pages are made only once and the first reader
        // would hide a gap in the next.
        frmOption later(nullptr, frmOption::Controls::OnFirstShow);
        later.setOptions(o);
        // Setting values must not have made the pages already, or the reader would prove nothing.
        ASSERT_FALSE(later.hasControls()) << r.what;
        EXPECT_TRUE(r.read(later)) << r.what;
        EXPECT_TRUE(later.hasControls()) << r.what;
    }
}

TEST_F(OptionDialog, EnablingRulesFollowTheirSwitches)
{
    // One switch with the controls that depend on it. Each rule is tested both by setOptions and
    // by mouse.
    struct Rule {
        const char* what;
        void (*turnOn)(OptionSet&);
        QAbstractButton* sw; // clicked to turn on, again to turn off
        // These follow the switch by being enabled or disabled; the frames in shown are hidden as
        // well.
        std::vector<QWidget*> enabled;
        std::vector<QWidget*> shown;
    };
    const Rule rules[] = {
        {"Check1", [](OptionSet& o) { o.Check1 = 1; }, dlg->Check1, {dlg->Frame3}, {}},
        {"Check3(0)",
         [](OptionSet& o) { o.Check3[0] = 1; },
         dlg->Check3[0],
         {dlg->Combo4[0], dlg->Check3[4]},
         {}},
        {"Check3(1)", [](OptionSet& o) { o.Check3[1] = 1; }, dlg->Check3[1], {dlg->Combo4[1]}, {}},
        {"Check3(2)", [](OptionSet& o) { o.Check3[2] = 1; }, dlg->Check3[2], {dlg->Combo4[2]}, {}},
        {"Check3(3)",
         [](OptionSet& o) { o.Check3[3] = 1; },
         dlg->Check3[3],
         {dlg->Combo4[3], dlg->Combo4[4]},
         {}},
        {"Option3(1)",
         [](OptionSet& o) { o.Option3[0] = false, o.Option3[1] = true; },
         dlg->Option3[1],
         {dlg->Frame6[0], dlg->Frame6[1], dlg->Frame6[2]},
         {dlg->Frame6[0], dlg->Frame6[1], dlg->Frame6[2]}},
        {"chkUseSeiriPrev",
         [](OptionSet& o) { o.chkUseSeiriPrev = 1; },
         dlg->chkUseSeiriPrev,
         {dlg->Frame10, dlg->Frame7},
         {dlg->Frame10, dlg->Frame7}},
    };
    // Every switch starts off; the labels' switch is on by default.
    OptionSet off;
    off.Check1 = 0;
    dlg->setOptions(off);
    dlg->show();
    auto expectState = [](const Rule& r, bool on, const char* how) {
        SCOPED_TRACE(std::string(r.what) + (on ? " on " : " off ") + how);
        for (QWidget* w : r.enabled)
            EXPECT_EQ(w->isEnabled(), on) << w->accessibleName().toStdString();
        for (QWidget* w : r.shown)
            EXPECT_EQ(!w->isHidden(), on) << w->accessibleName().toStdString();
    };
    for (const Rule& r : rules) {
        expectState(r, false, "at load");

        // Built from the all-off set each time, so one rule's switch cannot turn on what another
        // rule expects to be off.
        OptionSet o = off;
        r.turnOn(o);
        dlg->setOptions(o);
        expectState(r, true, "by setOptions");
        dlg->setOptions(o); // the same value twice must not flip anything
        expectState(r, true, "by setOptions twice");
        dlg->setOptions(off);
        expectState(r, false, "back by setOptions");

        // Opens the page that holds the switch, because the mouse press needs it to be visible.
        for (int k = 0; k < 6; ++k)
            if (dlg->Frame1[k]->isAncestorOf(r.sw))
                dlg->Option1[k]->click();
        click(r.sw);
        expectState(r, true, "by click");
        // A second click does not clear a radio button. It goes off when another one in its group
        // is chosen, here Option3(0).
        if (qobject_cast<QRadioButton*>(r.sw))
            click(dlg->Option3[0]);
        else
            click(r.sw);
        expectState(r, false, "by second click");
    }
    // Turning the switch off keeps the dependent values; they are still saved.
    OptionSet o;
    o.Check3[0] = 1;
    o.Combo4[0] = 9;
    o.Check3[4] = 1;
    dlg->setOptions(o);
    dlg->Option1[2]->click();
    // The switch was turned on by setOptions, so this one click turns it off and disables the two
    // dependents.
    click(dlg->Check3[0]);
    EXPECT_EQ(dlg->options().Combo4[0], 9);
    EXPECT_EQ(dlg->options().Check3[4], 1);
}

TEST_F(OptionDialog, PageButtonsSwitchPagesAndSubPages)
{
    dlg->show();
    // Ends on page 4, the sound page, because the sub-page buttons clicked below belong to it.
    for (int k : {3, 5, 0, 4}) {
        click(dlg->Option1[k]);
        EXPECT_EQ(dlg->pageStack->currentWidget(), dlg->Frame1[k]);
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(dlg->Option1[j]->isChecked(), j == k);
    }
    click(dlg->Option5[0]);
    EXPECT_EQ(dlg->soundStack->currentWidget(), dlg->Frame2[0]);
    click(dlg->Option5[1]);
    EXPECT_EQ(dlg->soundStack->currentWidget(), dlg->Frame2[1]);
}

TEST_F(OptionDialog, OnlyOkHidesTheDialog)
{
    QSignalSpy ok(dlg.get(), &frmOption::okClicked);
    dlg->show();
    // Escape would close an ordinary dialog. Here it must neither hide the window nor send
    // okClicked.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(ok.count(), 0);

    click(dlg->Command4);
    // OK sends the signal once and also hides the window.
    EXPECT_EQ(ok.count(), 1);
    EXPECT_FALSE(dlg->isVisible());

    // A close the program itself asks for, as when the application quits,
    // is not refused.
    dlg->show();
    EXPECT_TRUE(dlg->close());
    EXPECT_FALSE(dlg->isVisible());
}

// Every control of every page, in both states of the frames that come and go,
// lies inside the fixed-size dialog at no less than the size it needs, and
// has a name a screen reader can speak.
TEST_F(OptionDialog, EveryControlFitsAndIsNamed)
{
    // When this variable names a folder, a picture of each view is saved there. Unset, it is empty
    // and nothing is written.
    const QString snapshots = qEnvironmentVariable("VELODNA_SNAPSHOT_DIR");
    for (int variant = 0; variant < 2; ++variant) {
        OptionSet o;
        // Variant 0 has the optional frames hidden and variant 1 brings up the panel picture and
        // plug-in frames, so both layouts are measured.
        if (variant == 1) {
            o.Check1 = 1;
            o.Option3 = {false, true, true, false, false, true, true, false};
            o.chkUseSeiriPrev = 1;
        }
        dlg->setOptions(o);
        dlg->show();
        for (int k = 0; k < 6; ++k) {
            for (int sub : {1, 0}) {
                // Only page 4 has sub-pages. The others run once, which makes seven views for each
                // variant.
                if (sub == 0 && k != 4)
                    continue;
                dlg->Option1[k]->click();
                dlg->Option5[sub]->click();
                // Lets pending layout work finish, so that the sizes read below are the final
                // ones.
                QCoreApplication::processEvents();
                const QRect inside = dlg->rect();
                for (QWidget* w : dlg->findChildren<QWidget*>()) {
                    // Leaves out what is not on screen and the helper widgets Qt makes inside its
                    // own controls.
                    if (!w->isVisible() || w->inherits("QScrollBar") || w->objectName().startsWith("qt_"))
                        continue;
                    // A widget's position is relative to its parent, so it is mapped to the dialog
                    // before the two rectangles are compared.
                    const QRect r(w->mapTo(dlg.get(), QPoint(0, 0)), w->size());
                    const QString what =
                        QStringLiteral("page %1/%2 variant %3: %4 \"%5\"")
                            .arg(k)
                            .arg(sub)
                            .arg(variant)
                            .arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName());
                    EXPECT_TRUE(inside.contains(r)) << what.toStdString();
                    const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                         qobject_cast<QLineEdit*>(w) || qobject_cast<QGroupBox*>(w);
                    // A frame's own minimum counts its notes at their narrowest
                    // and tallest; what matters is that its contents fit.
                    if (control && !qobject_cast<QGroupBox*>(w)) {
                        // A caption that wraps needs more height the narrower it is, so its height
                        // is asked for at the actual width. Other controls give one fixed hint.
                        const QSize need = w->hasHeightForWidth() ? QSize(w->minimumSizeHint().width(),
                                                                          w->heightForWidth(w->width()))
                                                                  : w->minimumSizeHint();
                        // A width fixed by hand is the width the caption was fitted to.
                        if (w->minimumWidth() != w->maximumWidth()) {
                            EXPECT_GE(w->width(), need.width()) << what.toStdString();
                        }
                        EXPECT_GE(w->height(), need.height()) << what.toStdString();
                    }
                    if (auto* frame = qobject_cast<QGroupBox*>(w)) {
                        // The title needs its text width plus 16 pixels for the frame's edges: a
                        // frame 200 wide can carry a title of at most 184.
                        EXPECT_LE(frame->fontMetrics().horizontalAdvance(frame->title()) + 16, frame->width())
                            << what.toStdString();
                    }
                    if (control) {
                        // Frames count as controls here, so a group box needs a spoken name too.
                        EXPECT_FALSE(w->accessibleName().isEmpty()) << what.toStdString();
                    }
                }
                if (!snapshots.isEmpty())
                    dlg->grab().save(QDir(snapshots).filePath(
                        QStringLiteral("option-%1-%2-%3.png").arg(k).arg(sub).arg(variant)));
            }
        }
    }
}
