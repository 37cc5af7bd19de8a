#pragma once
// Replacing several files of one folder as one step, so that a crash or a kill at any
// moment leaves either all the old files or all the new ones (a new library beside an
// old plan would link to unrelated rows).
//
// The new files are first written completely under temporary names in the folder.
// Then a journal in the folder lists the renames; once it is on the disk the renames
// run and the journal goes. Whoever opens the folder next calls
// completePendingReplacement(), which finishes the renames of a journal it finds.
// Every failure throws VerodanError with a text naming the file and the reason.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace verodan {

struct FileRename {
    QString temporary; // file name in the folder, the complete new file
    QString target;    // the name it takes
};

// The journal's file name in the folder.
QString replacementJournalName();

// Writes content to folder/fileName as a new file (an old one of that name is
// removed first), flushed to the disk, its size checked; with the permissions of
// folder/modeOf when that exists. For the temporary files of a replacement.
void writeCompleteFile(const QString &folder, const QString &fileName, const QByteArray &content,
                       const QString &modeOf = {});

// Flushes an already written file to the disk.
void syncFile(const QString &fileName);

// The renames as one step: journal, renames, journal removed. When the journal cannot
// be written nothing was replaced (the temporary files stay, for the caller to
// remove); once it is written the replacement is completed, by this call or, should a
// rename fail, by the next completePendingReplacement().
void replaceFilesTogether(const QString &folder, const QList<FileRename> &renames);

// Finishes a replacement that was interrupted in folder: every temporary file still
// there takes its target's name (after the target's stale -wal and -shm files are
// removed), then the journal is removed. Returns the targets it replaced; nothing
// when no journal is pending. An empty folder name is the current folder.
QStringList completePendingReplacement(const QString &folder);

} // namespace verodan
