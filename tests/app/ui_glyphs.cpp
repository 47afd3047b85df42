// Every fixed text the program draws has a glyph in the face it is drawn
// with, after Qt's own font fallback: no empty boxes anywhere on screen.
#include "app/Application.h"
#include "app/Translations.h"
#include "common/Clock.h"
#include "common/PanelCells.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/TicketNumbers.h"
#include "panel/ui/Form1.h"
#include "panel/ui/PanelArt.h"

#include "common/StartInFolder.h"
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace velodna;

namespace {

// A character counts as drawn when Qt's layout of it, in this font with its
// fallback chain as Qt resolves it, gives glyphs none of which is the
// missing-glyph box (glyph 0).
bool hasGlyph(char32_t c, const QFont& font)
{
    // A character beyond U+FFFF becomes a surrogate pair here, so it is laid out as one character.
    const QString text = QString::fromUcs4(&c, 1);
    QTextLayout layout(text, font);
    // The glyph runs exist only once a line has been laid out between beginLayout() and
    // endLayout().
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return false;
    // Fallback can split a text into runs of several fonts, so every run is looked at. No run at
    // all counts as a missing glyph.
    for (const QGlyphRun& run : runs)
        for (quint32 g : run.glyphIndexes())
            if (g == 0)
                return false;
    return true;
}

// Leaves out what has no shape to draw: spaces, among them the ideographic U+3000, line and
// paragraph separators, controls such as a newline, and format characters such as the zero-width
// joiner. hasGlyph() would judge them by a glyph that nobody sees.
bool needsGlyph(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return false;
    default:
        return true;
    }
}

// What a check found missing, one line per character.
struct GlyphReport {
    QStringList missing;
    // The whole texts that were checked. A test looks up known captions here to prove that its
    // walk reached them, since an empty list of missing glyphs would also come from a walk that
    // saw nothing.
    QSet<QString> checked;

    void check(const QString& where, const QString& text, const QFont& font)
    {
        if (text.isEmpty())
            return;
        checked.insert(text);
        // Goes by code points, not by UTF-16 units, so a surrogate pair is tested as the one
        // character it stands for. A character that occurs twice in a text is reported twice.
        for (char32_t c : text.toUcs4())
            if (needsGlyph(c) && !hasGlyph(c, font))
                missing << QStringLiteral("%1: \"%2\": U+%3 '%4' has no glyph in %5")
                               .arg(where, text)
                               .arg(quint32(c), 4, 16, QLatin1Char('0'))
                               .arg(QString::fromUcs4(&c, 1), font.families().join(QLatin1Char(',')));
    }
};

// Names a widget for the failure message. A QLabel called "a" in a window titled "T" gives "T /
// QLabel a", while the window itself gives only its class and object name.
QString describe(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char(' ') + w->objectName();
    if (const QWidget* top = w->window(); top != w)
        name = top->windowTitle() + QLatin1String(" / ") + name;
    return name;
}

// Takes the markup out of rich text, since the tags are never drawn. The test for rich text is
// Qt's own guess, the one a label with automatic format goes by.
QString plain(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// The texts a widget draws itself, in the font it draws them with.
void checkWidget(GlyphReport& r, QWidget* w)
{
    // Style and style sheet settle a widget's font when it is polished, which otherwise waits for
    // the first show. Without this a hidden window would be checked in the wrong font.
    w->ensurePolished();
    const QString where = describe(w);
    const QFont font = w->font();
    if (w->isWindow())
        r.check(where + QLatin1String(" title"), w->windowTitle(), font);
    // Qt draws tooltips in a font of their own, not in the widget's.
    r.check(where + QLatin1String(" tooltip"), plain(w->toolTip()), QToolTip::font());
    if (auto* l = qobject_cast<QLabel*>(w))
        r.check(where, plain(l->text()), font);
    // The ampersand marks the shortcut letter and is not drawn as a character.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        r.check(where, QString(b->text()).remove(QLatin1Char('&')), font);
    if (auto* g = qobject_cast<QGroupBox*>(w))
        r.check(where, g->title(), font);
    // All entries are checked, not only the one the closed box shows.
    if (auto* c = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i)
            r.check(where + QLatin1String(" item"), c->itemText(i), font);
    // An item's font holds only what was set on the item itself. resolve() fills in the rest from
    // the list's font.
    if (auto* l = qobject_cast<QListWidget*>(w))
        for (int i = 0; i < l->count(); ++i)
            r.check(where + QLatin1String(" item"), l->item(i)->text(), l->item(i)->font().resolve(font));
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        r.check(where, e->text(), font);
        r.check(where + QLatin1String(" placeholder"), e->placeholderText(), font);
    }
    if (auto* t = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < t->count(); ++i)
            r.check(where + QLatin1String(" tab"), t->tabText(i), font);
    if (auto* m = qobject_cast<QMenu*>(w))
        for (QAction* a : m->actions())
            r.check(where + QLatin1String(" menu"), a->text().remove(QLatin1Char('&')), font);
}

struct Glyphs : ::testing::Test {
    QTemporaryDir dir;
    // Needs the path of dir, so it has to be declared after it.
    velodna::testing::StartInFolder start{dir.path()};
    QList<QTranslator*> translators;
    std::unique_ptr<Application> app;

    void SetUp() override
    {
        // As the program runs: with Qt's Japanese button texts.
        translators = installTranslations(*qApp);
        // Built after the translators are installed, because a widget takes a translated text at
        // the moment it is made.
        app = std::make_unique<Application>();
        app->start();
    }
    void TearDown() override
    {
        // The windows go first, so none is left to receive the language change that removing a
        // translator sends out. The translators sit on the shared application object and would
        // otherwise stay on for later tests.
        app.reset();
        for (QTranslator* t : translators) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

} // namespace

TEST_F(Glyphs, EveryWindowsFixedTexts)
{
    GlyphReport report;
    app->options()->ensureControls(); // the dialog's pages are made when it is first opened
    // The list of top-level widgets includes hidden windows, so nothing has to be shown.
    // findChildren() goes down through all levels of each.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        checkWidget(report, top);
        for (QWidget* w : top->findChildren<QWidget*>())
            checkWidget(report, w);
    }
    EXPECT_TRUE(report.missing.isEmpty()) << report.missing.join(QLatin1Char('\n')).toStdString();
    // The walk reached all three windows.
    for (const char* text :
         {"集中操作盤", "リセット", "パネルと整理券番号表示", "整理券番号自動表示機能を使用"})
        EXPECT_TRUE(report.checked.contains(QString::fromUtf8(text))) << text;
}

TEST_F(Glyphs, TicketNumberCaptionsOfEveryStyle)
{
    Form1* panel = app->panel();
    GlyphReport report;
    // SeirikenNumSet() writes the captions anew for each style, with and without the leading zero,
    // so text and font are read again after each call. The labels count from 1.
    for (qint16 style = 0; style < kTicketNumberStyleCount; ++style) {
        for (qint16 leadingZero : {0, 1}) {
            panel->SeirikenNumSet(style, leadingZero);
            for (int i = 1; i <= kFareCellCount; ++i) {
                QLabel* l = panel->lblSeiriNum(i);
                report.check(QStringLiteral("style %1 label %2").arg(style).arg(i), l->text(), l->font());
            }
        }
    }
    EXPECT_TRUE(report.missing.isEmpty()) << report.missing.join(QLatin1Char('\n')).toStdString();
}

// Takes text and font from the picture's own list of captions, so it needs neither an Application
// nor a panel.
TEST(GlyphsOfThePanelPicture, EveryCaptionInItsFace)
{
    GlyphReport report;
    const PanelArtCaptions captions = panelArtCaptions();
    for (const PanelArtCaption* c : captions.all())
        report.check(QStringLiteral("panel picture"), c->text, c->font);
    EXPECT_TRUE(report.missing.isEmpty()) << report.missing.join(QLatin1Char('\n')).toStdString();
}
