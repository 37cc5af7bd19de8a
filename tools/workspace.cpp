/*
 * Writes a workspace's databases and ini so that each target appears whole or not at all.
 * WorkspaceWriter checks the folder and refuses existing targets without force. buildDatabase,
 * writeFile and writeIni each fill a hidden partial file beside its target and record it. commit
 * then moves every staged file into place and puts the old ones back if any move fails, while
 * uncommitted partial files are deleted with the writer.
 */
#include "tools/workspace.h"

#include "data/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace verodan::dbtool {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

const char *const companionSuffixes[] = {"-wal", "-shm", "-journal"};

// lstat does not follow links, so a dangling symbolic link still counts as present and gets
// removed.
bool present(const QString &fileName)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(fileName).constData(), &st) == 0;
}

void removeIfPresent(const QString &fileName)
{
    if (present(fileName) && !QFile::remove(fileName))
        throw ToolError(QStringLiteral("cannot remove %1").arg(native(fileName)));
}

// A database file comes with its journal and WAL companions; a stale WAL file
// left beside a replaced database would be replayed into the new one.
void removeDatabaseFiles(const QString &fileName)
{
    removeIfPresent(fileName);
    for (const char *suffix : companionSuffixes)
        removeIfPresent(fileName + QLatin1String(suffix));
}

// The rows are on disk before the file takes the real name.
void flushToDisk(const QString &fileName)
{
    // Reopening the closed file and syncing its descriptor pushes the rows SQLite wrote without
    // syncing onto the disk.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
        throw ToolError(QStringLiteral("cannot write %1: %2").arg(native(fileName), f.errorString()));
}

// rename replaces an existing target in one step, which commit relies on.
void moveFile(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw ToolError(QStringLiteral("cannot move %1 to %2: %3").arg(native(from), native(to), systemReason()));
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A hidden sibling in the same folder, so renames stay on one file system: /w/a.mdb becomes
// /w/.a.mdb.old.
QString asideName(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".old");
}

} // namespace

// The folder is created when missing; any of fileNames already present stops the writer unless
// force is set, and the message names them all.
WorkspaceWriter::WorkspaceWriter(const QString &folder, bool force, const QStringList &fileNames)
    : folder_(QDir::cleanPath(QDir(folder).absolutePath()))
{
    const QFileInfo info(folder_);
    if (info.exists() && !info.isDir())
        throw ToolError(QStringLiteral("%1 is not a folder").arg(native(folder_)));
    if (!info.exists() && !QDir().mkpath(folder_))
        throw ToolError(QStringLiteral("cannot create folder %1").arg(native(folder_)));
    if (!QFileInfo(folder_).isWritable())
        throw ToolError(QStringLiteral("folder %1 is not writable").arg(native(folder_)));

    QStringList existing;
    for (const QString &name : fileNames)
        if (QFileInfo::exists(path(name)))
            existing << name;
    if (!existing.isEmpty() && !force)
        throw ToolError(QStringLiteral("%1 already %2 in %3; use --force to replace %4")
                            .arg(existing.join(QStringLiteral(", ")),
                                 existing.size() == 1 ? QStringLiteral("exists") : QStringLiteral("exist"),
                                 native(folder_),
                                 existing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
}

// Removes the partial files of a writer that never committed; commit clears the list, and errors
// are swallowed because a destructor must not throw.
WorkspaceWriter::~WorkspaceWriter()
{
    for (const Staged &s : staged_) {
        try {
            removeDatabaseFiles(s.partial);
        } catch (...) {
        }
    }
}

QString WorkspaceWriter::path(const QString &fileName) const
{
    return folder_ + QLatin1Char('/') + fileName;
}

// Partial files sit hidden beside their target, .a.mdb.partial for a.mdb; leftovers of an earlier
// run, with any companions, are cleared first.
QString WorkspaceWriter::stage(const QString &fileName, bool database)
{
    const QString partial = path(QLatin1Char('.') + fileName + QStringLiteral(".partial"));
    removeDatabaseFiles(partial);
    staged_.push_back({partial, path(fileName), database});
    return partial;
}

void WorkspaceWriter::buildDatabase(const QString &fileName, schema::DatabaseFile file,
                                    const std::function<void(Database &)> &fill)
{
    const QString partial = stage(fileName, true);
    Database db(partial);
    // The file is private until it is renamed, so it needs no journal and no
    // syncing while it fills; a crash leaves only the temporary file behind.
    db.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
    db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    db.exec(QStringLiteral("PRAGMA cache_size=-131072"));
    db.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
    // One transaction holds the table creation, the fill and the indexes, so the whole load
    // commits once.
    db.exec(QStringLiteral("BEGIN"));
    for (const schema::TableDef *t : schema::tablesOf(file))
        db.exec(schema::createTableSql(*t));
    if (fill)
        fill(db);
    // Indexes built once over the loaded rows are much faster than indexes
    // maintained row by row.
    for (const schema::IndexDef *i : schema::indexesOf(file))
        db.exec(schema::createIndexSql(*i));
    db.exec(QStringLiteral("COMMIT"));
    // Several program instances may share one folder; WAL lets readers and the
    // writer proceed side by side. The mode is stored in the file.
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // The connection is closed before the flush so all its writes are in the file.
    db.close();
    flushToDisk(partial);
}

void WorkspaceWriter::writeFile(const QString &fileName, const QByteArray &content)
{
    QString error;
    if (!writeFileSafely(stage(fileName, false), content, &error))
        throw ToolError(error);
}

void WorkspaceWriter::writeIni(const IniKeys &keys)
{
    QByteArray text = "[Tarnel]\n";
    for (const auto &[key, value] : keys) {
        QString v = value;
        // A newline in a value would start a new key line, so it becomes a space and carriage
        // returns are dropped.
        v.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        text += key.toUtf8() + '=' + v.toUtf8() + '\n';
    }
    writeFile(QLatin1String(schema::IniFileName), text);
}

void WorkspaceWriter::commit()
{
    // Each old file stays under a second name until every new file is in place, so
    // a failed move can put back the ones already replaced.
    std::vector<std::function<void()>> undo;
    QStringList aside;
    try {
        for (const Staged &s : staged_) {
            if (s.database) {
                // The target's old companions are moved aside first, so the new database never
                // opens beside a stale WAL or journal.
                for (const char *suffix : companionSuffixes) {
                    const QString companion = s.target + QLatin1String(suffix);
                    if (!present(companion))
                        continue;
                    const QString old = asideName(companion);
                    removeIfPresent(old);
                    moveFile(companion, old);
                    aside << old;
                    undo.push_back([companion, old] { moveFile(old, companion); });
                }
            }
            if (present(s.target)) {
                const QString old = asideName(s.target);
                removeIfPresent(old);
                // A second link keeps the real name in place until the new file
                // replaces it in one step.
                if (::link(QFile::encodeName(s.target).constData(), QFile::encodeName(old).constData()) != 0)
                    moveFile(s.target, old);
                aside << old;
                const QString target = s.target;
                // After link, old and target share one file until the new file arrives. If the
                // failure came before that, dropping the extra link restores everything; otherwise
                // old is moved back over the new file.
                undo.push_back([target, old] {
                    if (sameFile(old, target))
                        QFile::remove(old);
                    else
                        moveFile(old, target);
                });
            } else {
                const QString target = s.target;
                undo.push_back([target] { QFile::remove(target); });
            }
            moveFile(s.partial, s.target);
        }
    } catch (...) {
        // Undo runs newest first, ignoring each step's own error so the rest still run, and the
        // original exception is rethrown.
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            try {
                (*it)();
            } catch (...) {
            }
        }
        throw;
    }
    staged_.clear();
    // The old copies are deleted only after every move has succeeded.
    for (const QString &old : std::as_const(aside))
        QFile::remove(old);
    // Syncing the folder makes the renames themselves durable; a folder that cannot be opened is
    // skipped.
    const int dir = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Refuses to overwrite the three databases or the ini without force; the plan and library
// databases get only tables and indexes, while settings also gets its content.
void createWorkspace(const QString &folder, bool force)
{
    using namespace schema;
    WorkspaceWriter w(folder, force,
                      {QLatin1String(PlanFileName), QLatin1String(SettingsFileName), QLatin1String(LibraryFileName),
                       QLatin1String(IniFileName)});
    w.buildDatabase(QLatin1String(PlanFileName), DatabaseFile::Plan, {});
    w.buildDatabase(QLatin1String(SettingsFileName), DatabaseFile::Settings,
                    [](Database &db) { writeSettingsContent(db, {}); });
    w.buildDatabase(QLatin1String(LibraryFileName), DatabaseFile::Library, {});
    w.writeIni(defaultIniKeys());
    w.commit();
}

void createUserWorkspace(const QString &folder, const QString &iniFolder)
{
    using namespace schema;
    const QString workspace = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
    // An existing plan database counts as an existing workspace and is kept; otherwise a new one
    // is created without force, so other leftover files stop it.
    if (!QFileInfo::exists(workspace + QLatin1String(PlanFileName)))
        createWorkspace(workspace, false);
    IniKeys keys = defaultIniKeys();
    // Both are joined with file names, so they end with the separator.
    setIniKey(keys, QStringLiteral("DatabasePath"), workspace);
    setIniKey(keys, QStringLiteral("ReportPath"), workspace);
    // The ini goes into its own folder through a separate writer, which refuses an existing ini
    // there.
    WorkspaceWriter ini(iniFolder, false, {QLatin1String(IniFileName)});
    ini.writeIni(keys);
    ini.commit();
}

} // namespace verodan::dbtool
