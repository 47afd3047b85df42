// The windows speak Japanese whatever the locale: Qt's standard buttons and
// the file dialog's texts once the program's translations are installed.
#include "app/Translations.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace velodna;

TEST(Translations, StandardButtonsAndFileDialogAreJapanese)
{
    const QList<QTranslator*> translators = installTranslations(*qApp);
    ASSERT_EQ(translators.size(), 2)
        << "Qt's Japanese translation (qt6-translations-l10n) or the program's velodna_qt_ja.qm is missing";

    QMessageBox question(QMessageBox::Question, QStringLiteral("Velodnaの終了確認"),
                         QStringLiteral("Velodnaを終了しますか？"), QMessageBox::Yes | QMessageBox::No);
    QMessageBox other(QMessageBox::Critical, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
    struct Case {
        QMessageBox* box;
        QMessageBox::StandardButton button;
        const char* text;
    };
    for (const Case& c :
         {Case{&question, QMessageBox::Yes, "はい"}, Case{&question, QMessageBox::No, "いいえ"},
          Case{&other, QMessageBox::Ok, "OK"}, Case{&other, QMessageBox::Cancel, "キャンセル"}}) {
        ASSERT_NE(c.box->button(c.button), nullptr) << c.text;
        // Japanese buttons carry their mnemonic in brackets: "はい(&Y)".
        const QString shown =
            c.box->button(c.button)->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
        EXPECT_EQ(shown, QString::fromUtf8(c.text));
    }

    // The file dialog's type column for a folder.
    QTemporaryDir dir;
    EXPECT_EQ(QAbstractFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("フォルダ"));

    for (QTranslator* t : translators) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}
