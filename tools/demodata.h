#pragma once

#include <QString>

namespace verodan::dbtool {

// verodan-db demo: a small shop's workspace that exercises every feature: five
// machines, about forty operations with items on every tab, libraries of all seven
// kinds linked from those items (some detached, some edited, one item owned by no
// operation), routers, a gage-control database, and PNG pictures beside the files.
void createDemoWorkspace(const QString &folder, bool force);

class WorkspaceWriter;
// The demo's report files (OperationSheet.qr2 ... ToolsLibraryList.qr2), written into
// the workspace with its other files: the report packages of the settings database
// name them.
void writeDemoReports(WorkspaceWriter &w);

} // namespace verodan::dbtool
