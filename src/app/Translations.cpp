/*
 * Loads translation files into translators owned by the application and installs them, leaving out
 * those that fail.
 */
#include "app/Translations.h"

#include "common/AppInfo.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velodna {

namespace {

QTranslator* install(QCoreApplication& app, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(&app);
    // With an empty folder, load() would look for the name relative to the current directory.
    if (folder.isEmpty() || !translator->load(name, folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace

QList<QTranslator*> installTranslations(QCoreApplication& app, bool withQtBase)
{
    // Qt asks the translator installed last first, so the program's own file comes before Qt's.
    QList<QTranslator*> installed;
    if (withQtBase)
        installed << install(app, QStringLiteral("qtbase_ja"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The file dialog's "Folder" is not in Qt's own Japanese file.
    installed << install(app, QStringLiteral("velodna_qt_ja"), translationsFolder());
    installed.removeAll(nullptr);
    return installed;
}

} // namespace velodna
