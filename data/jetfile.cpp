/*
 * Recognises old Jet/Access database files by their leading bytes, and builds the message shown
 * when such a file is found where the program expects its own database.
 */
#include "data/jetfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool isJetDatabaseFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The 19 bytes are the four-byte prefix plus the fifteen-character format name; a shorter
    // file, or one that cannot be opened, is not reported as a Jet file.
    const QByteArray head = f.read(19);
    return head.size() == 19 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4))
           && (head.mid(4) == "Standard Jet DB" || head.mid(4) == "Standard ACE DB");
}

QString jetDatabaseMessage(const QString &fileName)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(fileName).absolutePath());
    return QStringLiteral("'%1' is a database of the old program (Jet/Access format), which this version cannot open.\n"
                          "Convert the installation with:\n"
                          "verodan-db import \"%2\" NEW_FOLDER\n"
                          "and let DatabasePath name NEW_FOLDER.")
        .arg(QDir::toNativeSeparators(fileName), folder);
}
