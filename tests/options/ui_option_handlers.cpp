// The options dialog's pickers, colour buttons and folder buttons, and what
// its OK does to the panel through the real application.
#include "app/Application.h"
#include "common/Clock.h"
#include "console/ui/frmCtl.h"
#include "options/ui/ColourButton.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"
#include "panel/ui/Z_Degit.h"
#include "reslib/ModalDriver.h"
#include "stopname/ui/ChimeiCtl_B.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>
#include <array>
#include <gtest/gtest.h>
#include <memory>

using namespace velodna;
using velodna::testing::whenShown;

namespace {

// Two fixtures drive the options dialog by clicking its real buttons. OptionHandlers builds the
// dialog alone and replaces its folder-opening and message hooks with recorders, while
// OptionsApplied starts a whole Application and reads the results of OK from its panel. Where a
// click opens a modal dialog, a whenShown callback is registered beforehand; it inspects, fills
// and closes that dialog, and the checks follow the click. Both fixtures install a fixed clock
// before building windows and remove it after destroying them, because the clock is shared through
// a global pointer.
class OptionHandlers : public ::testing::Test {
  protected:
    void SetUp() override
    {
        clock_.setWallClock(QDateTime(QDate(2009, 3, 5), QTime(8, 0)));
        setClock(&clock_);
        dlg = std::make_unique<frmOption>();
        // The hook reads openWorks when it is called, so a test can turn success into failure
        // between two clicks without building a new dialog. Both hooks capture the fixture, which
        // must therefore outlive the dialog.
        dlg->openFolder = [this](const QUrl& url) {
            opened << url;
            return openWorks;
        };
        dlg->showMessage = [this](const QString& text) { messages << text; };
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // The dialog goes first, while the clock and the recording lists still exist. By default
        // the members declared after dlg would be destroyed before it. The global pointer is then
        // cleared, because clock_ dies with the fixture.
        dlg.reset();
        setClock(nullptr);
    }
    // Creates an empty file in the temporary folder and returns its full path. The file is closed
    // when f leaves scope. A failed open is reported as a test failure, but the path is still
    // returned and the test carries on.
    QString touch(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    ManualClock clock_;
    QTemporaryDir dir;
    std::unique_ptr<frmOption> dlg;
    QList<QUrl> opened;
    bool openWorks = true;
    QStringList messages;
};

TEST_F(OptionHandlers, FolderPickerReplacesItsFolderOnlyOnAChoice)
{
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // A marker text: if cancelling the dialog cleared or replaced the field, the check after
        // the first click would no longer find it.
        dlg->Text2[k]->setText(QStringLiteral("keep"));
        QString title;
        // The callback has to be registered before the click, because a modal dialog keeps the
        // click from returning until something closes it. It may capture title by reference, since
        // the variable lives until the end of this pass.
        whenShown<QFileDialog>("Qv3FolderDlg", [&](QFileDialog* d) {
            title = d->windowTitle();
            d->reject();
        });
        dlg->Command3[k]->click();
        EXPECT_EQ(title, QStringLiteral("フォルダーを選択してください"));
        EXPECT_EQ(dlg->options().Text2[k], QStringLiteral("keep"));

        whenShown<QFileDialog>("Qv3FolderDlg", [&](QFileDialog* d) {
            d->setDirectory(dir.path());
            // QFileDialog declares accept() as protected, while QDialog has it public. The call
            // through the base is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(d)->accept();
        });
        dlg->Command3[k]->click();
        // Compared as folders and not as strings, so a different spelling of the same path still
        // passes. The next check then ties the visible text to the stored option.
        EXPECT_EQ(QDir(dlg->options().Text2[k]), QDir(dir.path()));
        EXPECT_EQ(dlg->Text2[k]->text(), dlg->options().Text2[k]);
        EXPECT_EQ(dlg->options().Text2[1 - k], k == 0 ? QString() : dlg->options().Text2[0]);
    }
}

TEST_F(OptionHandlers, FilePickersOfferTheirTypesAndFillTheirOwnField)
{
    const QStringList pictures = {QStringLiteral("ビットマップ(*.bmp) (*.bmp *.BMP)"),
                                  QStringLiteral("GIF画像(*.gif) (*.gif *.GIF)"),
                                  QStringLiteral("JPEG画像(*.jpg) (*.jpg *.JPG)")};
    const QStringList sounds = {QStringLiteral("Waveサウンド(*.wav) (*.wav *.WAV)"),
                                QStringLiteral("MP3サウンド(*.mp3) (*.mp3 *.MP3)"),
                                QStringLiteral("MIDIシーケンス(*.mid) (*.mid *.MID)")};
    // Pairs a button with the line edit it fills. The index and the picture flag select the
    // matching entry when the result is read back from the options.
    struct Picker {
        QPushButton* button;
        QLineEdit* text;
        int index;
        bool picture;
    };
    std::vector<Picker> pickers;
    for (int k = 0; k < 3; ++k)
        pickers.push_back({dlg->Command6[k], dlg->txtSelectPanel[k], k, true});
    // Sound index 2 is left out, so its field is touched by no click or setText here. That makes
    // it the witness at the end: it must still be empty after the other ten sound pickers have
    // run.
    for (int k : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10})
        pickers.push_back({dlg->cmdSelectSound[k], dlg->txtSelectSound[k], k, false});

    // The picture pickers work while the user pictures are chosen.
    dlg->Option3[1]->click();
    // Real files are needed because a file dialog that asks for an existing file does not close on
    // a name it cannot find.
    const QString pictureFile = touch(QStringLiteral("panel.bmp"));
    const QString soundFile = touch(QStringLiteral("chime.wav"));
    for (const Picker& p : pickers) {
        SCOPED_TRACE((p.picture ? "picture " : "sound ") + std::to_string(p.index));
        // Reads the options afresh at each call, so the same helper serves after the cancelled and
        // after the accepted dialog.
        auto field = [&]() -> QString {
            return p.picture ? dlg->options().txtSelectPanel[size_t(p.index)]
                             : dlg->options().txtSelectSound[size_t(p.index)];
        };
        // This name fits none of the filters and equals neither chosen file, so finding it after
        // the cancelled dialog shows that the field was left alone.
        p.text->setText(QStringLiteral("keep.dat"));
        QString title;
        QStringList filters;
        whenShown<QFileDialog>("Qv3FileDlg", [&](QFileDialog* d) {
            title = d->windowTitle();
            filters = d->nameFilters();
            d->reject();
        });
        p.button->click();
        EXPECT_EQ(title, p.picture ? QStringLiteral("パネル画像の選択") : QStringLiteral("サウンドの選択"));
        EXPECT_EQ(filters, p.picture ? pictures : sounds);
        EXPECT_EQ(field(), QStringLiteral("keep.dat"));

        const QString chosen = p.picture ? pictureFile : soundFile;
        whenShown<QFileDialog>("Qv3FileDlg", [&](QFileDialog* d) {
            // Typed in, as the dialog's file list fills only later.
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(chosen);
            static_cast<QDialog*>(d)->accept();
        });
        p.button->click();
        EXPECT_EQ(field(), chosen);
        EXPECT_EQ(p.text->text(), chosen);
        p.text->clear();
    }
    // Each picker wrote only its own field.
    EXPECT_TRUE(dlg->options().txtSelectSound[2].isEmpty());
}

TEST_F(OptionHandlers, ColourButtonsStartFromTheirColourAndKeepTheCustomColours)
{
    struct Button {
        ColourButton* button;
        Colour (*field)(const OptionSet&);
    };
    // Lambdas without captures convert to plain function pointers. Each one reads a single array
    // element, so a button that stored its colour under a neighbour's index would fail its own
    // check.
    const Button buttons[] = {
        {dlg->Command5[0], [](const OptionSet& o) { return o.Command5[0]; }},
        {dlg->Command5[1], [](const OptionSet& o) { return o.Command5[1]; }},
        {dlg->Command5[2], [](const OptionSet& o) { return o.Command5[2]; }},
        {dlg->Command8[0], [](const OptionSet& o) { return o.Command8[0]; }},
        {dlg->Command8[1], [](const OptionSet& o) { return o.Command8[1]; }},
        {dlg->Command8[2], [](const OptionSet& o) { return o.Command8[2]; }},
        {dlg->Command9[0], [](const OptionSet& o) { return o.Command9[0]; }},
        {dlg->Command9[1], [](const OptionSet& o) { return o.Command9[1]; }},
    };
    // Clicked only when it is off, since a click toggles the box and would otherwise switch the
    // labels off.
    if (!dlg->Check1->isChecked())
        dlg->Check1->click(); // the label colours are usable while labels are on
    // Slot 0 holds a colour that none of the buttons picks. Each pass expects the colour dialog to
    // offer it, which shows that the list is handed over at every opening.
    dlg->customColors()[0] = 0x00ABCDEF;
    quint32 n = 0;
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.button->accessibleName().toStdString());
        const Colour before = b.button->colour();
        // The increment comes first, so n runs from 1 to 8 and the picks from 0x00101011 to
        // 0x00101018. The same n is the custom slot filled in this pass, which leaves slot 0
        // untouched throughout the loop.
        const Colour pick = 0x00101010 + ++n;
        QColor start, offeredCustom;
        whenShown<QColorDialog>("Qv3ChooseColor", [&](QColorDialog* d) {
            // The starting colour and the offered custom colour are read before anything is set,
            // as the calls below overwrite what the dialog shows.
            start = d->currentColor();
            offeredCustom = QColorDialog::customColor(0);
            d->setCurrentColor(colourFromBgr(pick));
            QColorDialog::setCustomColor(int(n), colourFromBgr(pick)); // the user adds one
            d->accept();
        });
        b.button->click();
        EXPECT_EQ(start, colourFromBgr(before));
        EXPECT_EQ(offeredCustom, colourFromBgr(0x00ABCDEF));
        EXPECT_EQ(b.button->colour(), pick);
        EXPECT_EQ(b.field(dlg->options()), pick);
        EXPECT_EQ(dlg->customColors()[n], pick);
    }

    // A cancelled dialog changes neither the colour nor the custom colours.
    const auto customBefore = dlg->customColors();
    whenShown<QColorDialog>("Qv3ChooseColor", [&](QColorDialog* d) {
        d->setCurrentColor(Qt::green);
        // Qt keeps its custom colours in one table for the whole process, so this call takes
        // effect even though the dialog is then rejected. The dialog's own list must stay as it
        // was, which means copying the table back only after an accepted choice.
        QColorDialog::setCustomColor(0, Qt::green);
        d->reject();
    });
    dlg->Command9[1]->click();
    // After the loop n is 8 and Command9[1] was the last button in the table, so its colour is
    // still 0x00101018.
    EXPECT_EQ(dlg->options().Command9[1], 0x00101010u + n);
    EXPECT_EQ(dlg->customColors(), customBefore);
}

TEST_F(OptionHandlers, OpenFolderShowsAnExistingFolderAndSaysWhyNot)
{
    const QString file = touch(QStringLiteral("12.hy3"));
    const QString missing = dir.filePath(QStringLiteral("なし"));
    struct Case {
        int k;
        QString text;
        bool openWorks;
        QString opens;   // empty: nothing is opened
        QString message; // empty: no message
    };
    const QString fare = QStringLiteral("運賃データ(*.hy3)のあるフォルダー");
    const QString tape = QStringLiteral("放送用データ(*****Tp.csv)のあるフォルダー");
    // Empty text opens the current folder, but two blanks count as a folder name that does not
    // exist, and the message ends with those blanks. A plain file is refused like a missing
    // folder. In the last case the folder exists and the open hook reports failure, so both an
    // opening and a message are expected.
    const Case cases[] = {
        {0, dir.path(), true, dir.path(), {}},
        {1, dir.path() + QStringLiteral("/."), true, dir.path(), {}},
        {0, {}, true, QDir::currentPath(), {}},
        {1, QStringLiteral("  "), true, {}, tape + QStringLiteral("が見つかりません。\n\n  ")},
        {0, missing, true, {}, fare + QStringLiteral("が見つかりません。\n\n") + missing},
        {1, file, true, {}, tape + QStringLiteral("が見つかりません。\n\n") + file},
        {0, dir.path(), false, dir.path(), fare + QStringLiteral("を開けませんでした。\n\n") + dir.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        opened.clear();
        messages.clear();
        openWorks = c.openWorks;
        dlg->Text2[c.k]->setText(c.text);
        dlg->Command10[c.k]->click();
        if (c.opens.isEmpty()) {
            EXPECT_TRUE(opened.isEmpty());
        } else {
            // Exactly one opening is required before its entry is read; with an empty list the
            // index below would be out of range.
            ASSERT_EQ(opened.size(), 1);
            EXPECT_TRUE(opened[0].isLocalFile());
            EXPECT_EQ(QDir(opened[0].toLocalFile()), QDir(c.opens));
        }
        // The whole list is compared, so a second or an unexpected message fails as well as a
        // missing one.
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
}

// OK through the real program: the panel, its cells and labels, the
// stop-name strip and the console's backlight.
class OptionsApplied : public ::testing::Test {
  protected:
    void SetUp() override
    {
        clock_.setWallClock(QDateTime(QDate(2009, 3, 5), QTime(8, 0)));
        setClock(&clock_);
        // The environment is shared by the whole process, so the previous one is kept for
        // TearDown. The new one must be in place before the application starts, because the
        // start-up looks for the settings file there. The folder is new and empty, so the windows
        // begin with their defaults.
        saved_ = iniEnvironment();
        iniEnvironment() = {dir_.path(), dir_.path(), QStringLiteral("VelodnaDar4"),
                            [this](const QString& text) { boxes << text; }};
        app = std::make_unique<Application>();
        app->start();
        panel = app->panel();
        dlg = app->options();
        console = app->console();
        // Pictures that tell the backlight states apart.
        const QColor shades[3] = {Qt::black, Qt::red, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(shades[i]);
            panel->imgRes(i) = img;
        }
    }
    void TearDown() override
    {
        // The application is destroyed while its environment and clock still stand. Restoring the
        // saved environment then drops the message hook, which points into this fixture.
        app.reset();
        iniEnvironment() = saved_;
        setClock(nullptr);
    }
    // The dialog is shown first so that finding it invisible afterwards means OK closed it. A
    // failed ASSERT in here leaves this helper only; the calling test goes on.
    void pressOk()
    {
        dlg->show();
        dlg->Command4->click();
        ASSERT_FALSE(dlg->isVisible());
    }
    Colour labelColour(int i) const
    {
        // A QLabel draws its text in the palette's WindowText colour, so this reads the colour in
        // use and turns it back into the form the options store.
        return bgrFromColour(panel->lblSeiriNum(i)->palette().color(QPalette::WindowText));
    }
    static std::array<Colour, 3> coloursOf(const Z_Degit* c)
    {
        // The order matches the three entries of Command8, so the result can be compared with that
        // array directly.
        return {c->BackColor(), c->BaseForeColor(), c->DegitForeColor()};
    }

    std::unique_ptr<Application> app;
    // These three point to windows held by app and are invalid once TearDown has reset it.
    Form1* panel = nullptr;
    frmOption* dlg = nullptr;
    frmCtl* console = nullptr;
    QStringList boxes;

  private:
    ManualClock clock_;
    QTemporaryDir dir_;
    IniEnvironment saved_;
};

TEST_F(OptionsApplied, OkAppliesLabelsCellsStopNameAndTheBacklight)
{
    struct Case {
        int backlight; // the console's button pressed before OK
        qint16 check1, combo3, check4;
    };
    // Labels hidden with nothing selected in the font list, then shown again.
    const Case cases[] = {{2, 0, -1, 1}, {1, 1, 2, 0}, {0, 1, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backlight);
        // The state is chosen through the console before OK. The assertion makes sure that the
        // later colour checks use the state that is really selected.
        console->Option4[size_t(c.backlight)]->click();
        ASSERT_EQ(console->backlightIndex(), c.backlight);
        // The click above may already have set the picture. Emptying it means that the comparison
        // at the end of the pass can succeed only if OK sets it again.
        panel->setPicture(QImage());

        OptionSet o = dlg->options();
        o.Check1 = c.check1;
        // The selected state picks one of the three label colours: with backlight 2 the labels
        // must take 0x00000305, with 1 0x00000205 and with 0 0x00000105.
        o.Command5 = {0x00000105, 0x00000205, 0x00000305};
        // The backlight number is added so that this colour changes from pass to pass: 0x0000010A,
        // 0x00000109, then 0x00000108. A cell left over from the pass before would be noticed.
        o.Command8 = {0x00000108 + quint32(c.backlight), 0x00000208, 0x00000308};
        o.Command9 = {0x00000109, 0x00000209 + quint32(c.backlight)};
        o.Combo3 = c.combo3;
        o.Check4 = c.check4;
        // This loads only the dialog. The panel is expected to take the values through the OK that
        // follows.
        dlg->setOptions(o);
        pressOk();

        for (int i : {1, 35, 70}) {
            // isHidden() tells whether the label itself was hidden. isVisible() would also be
            // false when just a parent window is not on screen.
            EXPECT_EQ(panel->lblSeiriNum(i)->isHidden(), c.check1 == 0) << i;
            // Hidden labels are coloured all the same.
            EXPECT_EQ(labelColour(i), o.Command5[size_t(c.backlight)]) << i;
            EXPECT_EQ(coloursOf(panel->Degit(i)), o.Command8) << i;
        }
        EXPECT_EQ(coloursOf(panel->TimeDegit(0)), o.Command8);
        EXPECT_EQ(coloursOf(panel->TimeDegit(1)), o.Command8);
        const ChimeiCtl_B* name = panel->ChimeiCtl();
        EXPECT_EQ(name->BackColor(), o.Command9[0]);
        EXPECT_EQ(name->ForeColor(), o.Command9[1]);
        EXPECT_EQ(name->FontMode(), c.combo3);
        EXPECT_EQ(name->FontBold(), c.check4 == 1);
        // The backlight switch ran again for the selected state.
        EXPECT_EQ(panel->picture(), panel->imgRes(c.backlight));
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OptionsApplied, PreviewFollowsAColourAtOnceButThePanelOnlyOnOk)
{
    const Colour before = panel->Degit(1)->BaseForeColor();
    const Colour pick = 0x00123456;
    // If the default already equalled the picked colour, the checks for an unchanged and for a
    // changed panel would prove nothing.
    ASSERT_NE(before, pick);
    whenShown<QColorDialog>("Qv3ChooseColor", [&](QColorDialog* d) {
        d->setCurrentColor(colourFromBgr(pick));
        d->accept();
    });
    dlg->show();
    dlg->Command8[1]->click();
    // Command8[1] is the base foreground colour. The preview inside the dialog must show it before
    // OK, while the panel's cells and clock digits keep the old one.
    EXPECT_EQ(dlg->Z_Degit1->BaseForeColor(), pick);
    EXPECT_EQ(panel->Degit(1)->BaseForeColor(), before);
    EXPECT_EQ(panel->TimeDegit(0)->BaseForeColor(), before);

    pressOk();
    EXPECT_EQ(panel->Degit(1)->BaseForeColor(), pick);
    EXPECT_EQ(panel->Degit(70)->BaseForeColor(), pick);
    EXPECT_EQ(panel->TimeDegit(0)->BaseForeColor(), pick);
}

} // namespace
