#pragma once
#include "reports/engine/renderedpage.h"
#include "reports/engine/reportmodel.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

namespace report {

class ReportDataSource;

// What the host gives a report: its data sources, its VAR function and the means to
// run the report's own queries. The engine never shows anything itself.
struct ReportEnvironment {
    QList<ReportDataSource *> sources; // found by name, letter case ignored
    // VAR(text): the text to print. May throw; the value is then empty and the
    // failure is listed with the errors.
    std::function<QString(const QString &text)> var;
    // Runs a query of the report; returns nullptr and sets error on failure.
    std::function<std::unique_ptr<ReportDataSource>(const QString &name, const QString &sql, QString *error)> runQuery;
    // DATE and TIME; the current time when invalid.
    QDateTime now;
    // The file an image element's path may be read from, or nothing (and why) to
    // leave the image out. Unset: the path as stored.
    std::function<std::optional<QString>(const QString &path, QString *why)> imageFile;
};

// Lays the report out over the environment's sources. Every source is back on its row
// afterwards.
RenderedDocument renderReport(const Report &report, const ReportEnvironment &env);
// The same with the page set-up replaced (composite jobs print on their own paper).
RenderedDocument renderReport(const Report &report, const ReportEnvironment &env, const PageSetup &page);

// Several reports as one job: Letter paper in one orientation, each report after the
// other, each numbering its own pages.
RenderedDocument renderComposite(const QList<const Report *> &reports, const ReportEnvironment &env, bool landscape);

} // namespace report
