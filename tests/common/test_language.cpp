// The terminal's language follows the locale, and the system's reasons
// follow it too instead of the C library's text.
#include "common/Language.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

#include <cerrno>

using namespace velodna;

// The order is LC_ALL, LC_MESSAGES, LANG, and an empty value counts as not set. A value of C does
// count: with LC_MESSAGES=C and LANG=ja_JP.UTF-8 the answer is English. The part after the dot
// does not matter, as ja_JP.eucJP shows.
TEST(Language, TheFirstSetLocaleVariableDecides)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    const Case cases[] = {
        {"", "", "", Language::English},
        {"", "", "C.UTF-8", Language::English},
        {"", "", "ja_JP.UTF-8", Language::Japanese},
        {"", "", "ja", Language::Japanese},
        {"", "", "en_US.UTF-8", Language::English},
        {"", "ja_JP.UTF-8", "C", Language::Japanese},
        {"", "C", "ja_JP.UTF-8", Language::English},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::English},
        {"ja_JP.eucJP", "", "C", Language::Japanese},
        {"", "", "jv_ID", Language::English}, // Javanese is no Japanese
    };
    for (const Case& c : cases)
        EXPECT_EQ(languageForLocale(c.lcAll, c.lcMessages, c.lang), c.expected)
            << c.lcAll << " | " << c.lcMessages << " | " << c.lang;
}

// Sets the locale variables for one block. The other two are removed because they would outrank
// LANG. It must exist before the translation is installed, and it needs a living qApp when it
// ends.
struct Locale {
    explicit Locale(const char* lang)
    {
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", lang);
    }
    ~Locale()
    {
        // Takes out the translators installed as children of qApp, or the Japanese texts would
        // stay on for later tests. Deleting inside the loop is fine because findChildren returned
        // a list of its own.
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        qputenv("LANG", "C.UTF-8");
    }
};

TEST(Language, SystemReasonsInTheLocalesLanguage)
{
    {
        Locale english("C.UTF-8");
        ASSERT_TRUE(installCommandLineTranslation(*qApp));
        EXPECT_EQ(systemErrorText(ENOSPC), QStringLiteral("No space left on device"));
        EXPECT_EQ(systemErrorText(EACCES), QStringLiteral("Permission denied"));
        // One the program has no text of its own for: the C library's, in English.
        EXPECT_EQ(systemErrorText(ENOTSOCK), QStringLiteral("Socket operation on non-socket"));
    }
    {
        Locale japanese("ja_JP.UTF-8");
        ASSERT_TRUE(installCommandLineTranslation(*qApp)) << "velodna_ja.qm is not in the build tree";
        EXPECT_EQ(systemErrorText(ENOSPC), QStringLiteral("デバイスに空き領域がありません"));
        EXPECT_EQ(systemErrorText(EACCES), QStringLiteral("許可がありません"));
        // In Japanese an error without its own text shows its number, not the C library's English.
        EXPECT_EQ(systemErrorText(ENOTSOCK), QStringLiteral("システムエラー %1").arg(ENOTSOCK));
    }
}
