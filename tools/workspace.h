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

namespace verodan::dbtool {

using IniKeys = QList<QPair<QString, QString>>;

class WorkspaceWriter {
public:
    // Creates the folder when missing. Refuses, before anything is written, when
    // one of fileNames already exists and force is false.
    WorkspaceWriter(const QString &folder, bool force, const QStringList &fileNames);

    QString path(const QString &fileName) const;
    const QString &folder() const { return folder_; }

    // Builds one database file under a temporary name (tables, fill, indexes, WAL
    // journal) and only then moves it over the old file, so a failed or
    // interrupted run never leaves a half-written database under the real name.
    // fill runs inside the one transaction of the file, before the indexes exist.
    void buildDatabase(const QString &fileName, schema::DatabaseFile file,
                       const std::function<void(Database &)> &fill);

    void writeIni(const IniKeys &keys);

private:
    QString folder_;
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

} // namespace verodan::dbtool
