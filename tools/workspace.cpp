#include "tools/workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace verodan::dbtool {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A database file comes with its journal and WAL companions; a stale WAL file
// left beside a replaced database would be replayed into the new one.
void removeCompanions(const QString &fileName)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString f = fileName + QLatin1String(suffix);
        if (QFileInfo::exists(f) && !QFile::remove(f))
            throw ToolError(QStringLiteral("cannot remove %1").arg(native(f)));
    }
}

void removeDatabaseFiles(const QString &fileName)
{
    if (QFileInfo::exists(fileName) && !QFile::remove(fileName))
        throw ToolError(QStringLiteral("cannot remove %1").arg(native(fileName)));
    removeCompanions(fileName);
}

// The rows are on disk before the file takes the real name.
void flushToDisk(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
        throw ToolError(QStringLiteral("cannot write %1: %2").arg(native(fileName), f.errorString()));
}

} // namespace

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
                                 existing.size() == 1 ? QStringLiteral("exists") : QStringLiteral("exist"), native(folder_),
                                 existing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
}

QString WorkspaceWriter::path(const QString &fileName) const
{
    return folder_ + QLatin1Char('/') + fileName;
}

void WorkspaceWriter::buildDatabase(const QString &fileName, schema::DatabaseFile file,
                                    const std::function<void(Database &)> &fill)
{
    const QString target = path(fileName);
    const QString partial = path(QLatin1Char('.') + fileName + QStringLiteral(".partial"));
    removeDatabaseFiles(partial);
    try {
        Database db(partial);
        // The file is private until it is renamed, so it needs no journal and no
        // syncing while it fills; a crash leaves only the temporary file behind.
        db.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db.exec(QStringLiteral("PRAGMA cache_size=-131072"));
        db.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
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
        db.close();
        flushToDisk(partial);
    } catch (...) {
        try {
            removeDatabaseFiles(partial);
        } catch (...) {
        }
        throw;
    }
    // rename() replaces the old file in one step; its companions go first.
    removeCompanions(target);
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(target).toStdString(), ec);
    if (ec)
        throw ToolError(QStringLiteral("cannot replace %1: %2").arg(native(target), QString::fromStdString(ec.message())));
}

void WorkspaceWriter::writeIni(const IniKeys &keys)
{
    QSaveFile f(path(QLatin1String(schema::IniFileName)));
    if (!f.open(QIODevice::WriteOnly))
        throw ToolError(QStringLiteral("cannot write %1: %2").arg(native(f.fileName()), f.errorString()));
    QByteArray text = "[Tarnel]\n";
    for (const auto &[key, value] : keys) {
        QString v = value;
        v.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        text += key.toUtf8() + '=' + v.toUtf8() + '\n';
    }
    f.write(text);
    if (!f.commit())
        throw ToolError(QStringLiteral("cannot write %1: %2").arg(native(f.fileName()), f.errorString()));
}

void createWorkspace(const QString &folder, bool force)
{
    using namespace schema;
    WorkspaceWriter w(folder, force,
                      {QLatin1String(PlanFileName), QLatin1String(SettingsFileName),
                       QLatin1String(LibraryFileName), QLatin1String(IniFileName)});
    w.buildDatabase(QLatin1String(PlanFileName), DatabaseFile::Plan, {});
    w.buildDatabase(QLatin1String(SettingsFileName), DatabaseFile::Settings,
                    [](Database &db) { writeSettingsContent(db, {}); });
    w.buildDatabase(QLatin1String(LibraryFileName), DatabaseFile::Library, {});
    w.writeIni(defaultIniKeys());
}

} // namespace verodan::dbtool
