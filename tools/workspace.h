#pragma once
// Writing a workspace folder: the three database files, the optional gage-control
// file and "tarnel.ini". Shared by the create, demo and generate commands.

#include "tools/schema.h"
#include "tools/sqlitedb.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace verodan::dbtool {

using IniKeys = QList<QPair<QString, QString>>;

// Every file is first written under a temporary name; commit() moves them all in
// place together, once all are complete. A failed or interrupted run therefore
// never leaves a new library database beside an old plan, or a half-written file.
class WorkspaceWriter {
public:
    // Creates the folder when missing. Refuses, before anything is written, when
    // one of fileNames already exists and force is false.
    WorkspaceWriter(const QString &folder, bool force, const QStringList &fileNames);
    // Removes whatever was written but not committed.
    ~WorkspaceWriter();
    WorkspaceWriter(const WorkspaceWriter &) = delete;
    WorkspaceWriter &operator=(const WorkspaceWriter &) = delete;

    QString path(const QString &fileName) const;
    const QString &folder() const { return folder_; }

    // Builds one database file (tables, fill, indexes, WAL journal) under a
    // temporary name. fill runs inside the one transaction of the file, before the
    // indexes exist.
    void buildDatabase(const QString &fileName, schema::DatabaseFile file, const std::function<void(Database &)> &fill);
    void writeIni(const IniKeys &keys);
    // Any other file of the workspace (pictures).
    void writeFile(const QString &fileName, const QByteArray &content);

    // Gives every file written its real name. When one of the moves fails, the
    // files already moved are put back as they were.
    void commit();

private:
    struct Staged {
        QString partial;
        QString target;
        bool database = false;
    };
    QString stage(const QString &fileName, bool database);

    QString folder_;
    std::vector<Staged> staged_;
};

// Settings database rows that make every grid, drop-down list, stored-query list
// and report package usable at once. machines fill the machine drop-downs.
void writeSettingsContent(Database &db, const QStringList &machines);

// The keys of a fresh "tarnel.ini", in the order the settings window saves them,
// followed by the library query buttons.
IniKeys defaultIniKeys();
void setIniKey(IniKeys &keys, const QString &key, const QString &value);

// verodan-db create: empty plan and library databases, a configured settings
// database and "tarnel.ini".
void createWorkspace(const QString &folder, bool force);

// An installed copy's first start: the workspace that create makes, in folder, unless
// folder holds a plan database already (then its files are used as they are), and a
// fresh "tarnel.ini" in iniFolder that names folder for the databases and reports.
void createUserWorkspace(const QString &folder, const QString &iniFolder);

} // namespace verodan::dbtool
