#pragma once
// "tarnel.ini" of an old installation, copied for the imported one: every line kept
// as it was except values that name a place in the old folder, which are moved to
// the new one.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace verodan::jet {

struct IniCopy {
    QByteArray content;
    QStringList changes;  // "Key: old -> new", for the summary
    QStringList warnings; // values left as they were that will not work here
};

// oldDir and newDir are absolute folders without a trailing separator. A value is
// moved when it is oldDir or starts with oldDir and a separator (either kind). The
// old program ran on Windows, so a value that is a Windows path ("C:\...",
// "\\server\...") cannot be followed here: DatabasePath is pointed at newDir when
// newDir now holds the imported plan database (planImported), GageControlDatabase
// when a file of the same name was imported; other Windows paths are kept and
// reported.
IniCopy copyIni(const QByteArray &oldContent, const QString &oldDir, const QString &newDir,
                const QStringList &importedFiles, bool planImported);

} // namespace verodan::jet
