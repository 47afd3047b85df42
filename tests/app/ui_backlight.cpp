// Applying the options keeps the backlight state the operator chose.
#include "app/Application.h"
#include "common/Clock.h"
#include "common/PanelCells.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"

#include "common/StartInFolder.h"
#include "common/TestFiles.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velodna;

namespace {

using velodna::testing::solid;
// The user's picture is made at the panel's client size, because the test compares it with the
// shown picture as a whole image.
const QSize kPanel{Form1::kClientWidth, Form1::kClientHeight};

} // namespace

// Selects the third backlight choice, changes that choice's picture and colour in the options,
// applies them, and expects the new look without another click.
TEST(BacklightApply, ApplyingTheOptionsWhileOn2IsSelectedReappliesOn2)
{
    QTemporaryDir dir;
    const velodna::testing::StartInFolder start(dir.path());
    {
        Application app;
        app.start();
        const QString path = dir.filePath(QStringLiteral("on2.bmp"));
        const QImage user = solid(kPanel, qRgb(0, 0, 200));
        ASSERT_TRUE(user.save(path, "BMP"));

        app.console()->Option4[2]->click();
        // Shows that the built-in picture was up first, so the later match with the user's picture
        // can only come from applying the options.
        ASSERT_EQ(app.panel()->picture(), app.panel()->imgRes(2));

        OptionSet o = app.options()->options();
        // Each choice is a flag of its own here, so one is cleared whenever its alternative is
        // set.
        o.Option3[kPanelsAutomatic] = false;
        o.Option3[kPanelsIndividual] = true;
        o.Option3[kPanelPictureOption3[2].builtIn] = false;
        o.Option3[kPanelPictureOption3[2].userFile] = true;
        o.txtSelectPanel[2] = path;
        o.Command5[2] = 0x00204060;
        app.options()->setOptions(o);
        app.SetProp();

        EXPECT_TRUE(app.console()->Option4[2]->isChecked());
        EXPECT_EQ(app.panel()->picture(), user);
        // Looks at the first and last fare cells, the two ends of the 1-based range.
        for (int k : {1, kFareCellCount})
            EXPECT_EQ(app.panel()->lblSeiriNum(k)->palette().color(QPalette::WindowText),
                      colourFromBgr(0x00204060));
    }
}
