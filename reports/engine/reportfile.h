#pragma once
#include "reports/engine/reportmodel.h"
#include <QByteArray>
#include <QString>
#include <optional>

namespace report {

// Reads a report file. On failure returns nothing and sets error to a message that
// names the file, the line and what is wrong.
std::optional<Report> loadReport(const QString &fileName, QString *error);
// The same for file contents already read; fileName only names it in messages.
std::optional<Report> parseReport(const QByteArray &data, const QString &fileName, QString *error);

// The file text of a report, in the form the loader reads.
QByteArray writeReport(const Report &report);
bool saveReport(const Report &report, const QString &fileName, QString *error);

} // namespace report
