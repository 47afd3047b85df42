// Standard buttons speak Japanese once Qt's own translation is installed.
#include "app/Translations.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace velodna;

TEST(Translations, StandardButtonsAreJapanese)
{
    QTranslator* translator = installTranslations(*qApp);
    ASSERT_NE(translator, nullptr) << "Qt's Japanese translation (qt6-translations-l10n) is not installed";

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

    QCoreApplication::removeTranslator(translator);
    delete translator;
}
