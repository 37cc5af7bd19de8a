#pragma once
#include <QByteArray>
#include <QString>

namespace report {

// Replaces a whole file (a report file, a PDF) so that it ends either completely
// written or exactly as it was: the content goes to a temporary file beside it, the
// writes, the flush to disk and the size on disk are checked, and only then does it
// take the real name. (QSaveFile in Qt 6.4 reports success when its last flush fails
// on a full disk, and leaves an empty file.) The program's data layer has the same
// routine; the engine keeps its own, as it stands apart from the program's layers.
// False, with an error naming the file, when the file could not be written.
bool saveFileContent(const QString &fileName, const QByteArray &content, QString *error);

} // namespace report
