/*
 * Finds and installs the translation catalogues. translationFolders lists where to look;
 * installTranslations loads Qt's qtbase catalogue from Qt's own translations path, then the
 * program's catalogue from the first listed folder that has one. Each translator is a child of the
 * application and lives as long as it.
 */
#include "reports/engine/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

QStringList translationFolders()
{
    QStringList folders;
    // An empty variable adds no folder.
    if (const QString own = qEnvironmentVariable("VERODAN_TRANSLATIONS"); !own.isEmpty())
        folders << own;
    const QString bin = QCoreApplication::applicationDirPath();
    folders << bin + QStringLiteral("/translations")
            << QDir::cleanPath(bin + QStringLiteral("/../share/verodan/translations"));
    return folders;
}

bool installTranslations(const QLocale &locale)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Qt's catalogue first, so that the program's own wins where both translate.
    auto *qt = new QTranslator(app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    // The search stops at the first folder holding a catalogue; the result tells only of the
    // program's catalogue, not Qt's.
    for (const QString &folder : translationFolders()) {
        auto *own = new QTranslator(app);
        if (own->load(locale, QStringLiteral("verodan"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(own);
            return true;
        }
        delete own;
    }
    return false;
}
