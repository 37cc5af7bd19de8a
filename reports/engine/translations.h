#pragma once
#include <QLocale>
#include <QStringList>

// The translation of the windows into the user's language, loaded at the start of each
// window program. It lives beside the report engine because every program may include
// that folder; it needs Qt Core only.

// The folders searched for "verodan_<locale>.qm", in order: $VERODAN_TRANSLATIONS
// (a test's or a translator's own folder), "translations" beside the executable (the
// build folder's copy) and <prefix>/share/verodan/translations (an installed copy).
QStringList translationFolders();

// Installs on the application the program's catalogue and Qt's own (qtbase) for the
// locale's languages, where found. Needs a QCoreApplication. Returns whether the
// program's catalogue was found; a missing one leaves the texts in English.
bool installTranslations(const QLocale &locale = QLocale());
