#pragma once
#include <QByteArray>
#include <QString>

// Replaces a whole file so that it ends either completely written or exactly as it
// was. The content goes to a temporary file in the same folder; every write, the
// flush to disk and the size that reached the disk are checked, and only then does
// the temporary file take the real name. (QSaveFile is not enough: in Qt 6.4 its
// commit() reports success when the final flush fails on a full disk, and renames an
// empty file over the old one.)
//
// When the folder cannot take a temporary file but the file itself is writable, the
// file is rewritten in place after its new size has been reserved on the disk, so a
// full disk still leaves the old content.
//
// Returns false, with a text that names the file and the reason, when the file could
// not be written; the old file is then untouched.
bool writeFileSafely(const QString &fileName, const QByteArray &content, QString *error);
