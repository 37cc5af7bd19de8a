/*
 * Owns the report being designed, its file path and its undo stack. open, startNew and save move
 * the report to and from disk. replace installs a new report and emits reset().
 */
#include "reports/engine/designer/designerdocument.h"

#include "reports/engine/reportfile.h"

#include <QFileInfo>

namespace report::designer {

DesignerDocument::DesignerDocument(QObject *parent) : QObject(parent), report_(newReport()) {}

void DesignerDocument::changed(const Selection &select)
{
    emit reportChanged(select);
}

void DesignerDocument::replace(Report report, const QString &fileName)
{
    // Clears the stack before the report is swapped, because the old commands hold refs into the
    // old report.
    stack_.clear();
    report_ = std::move(report);
    fileName_ = fileName;
    report_.fileName = fileName;
    emit reset();
}

bool DesignerDocument::open(const QString &fileName, QString *error)
{
    if (!QFileInfo::exists(fileName)) {
        startNew(fileName);
        return true;
    }
    std::optional<Report> r = loadReport(fileName, error);
    if (!r)
        return false;
    replace(std::move(*r), fileName);
    return true;
}

void DesignerDocument::startNew(const QString &fileName)
{
    replace(newReport(), fileName);
}

bool DesignerDocument::save(const QString &fileName, QString *error)
{
    // Checks and writes a copy under the target name. If the save fails, report_ keeps its old
    // file name.
    Report copy = report_;
    copy.fileName = fileName;
    if (const QString problem = saveProblem(copy); !problem.isEmpty()) {
        if (error)
            *error = QStringLiteral("The report was not saved: %1").arg(problem);
        return false;
    }
    if (!saveReport(copy, fileName, error))
        return false;
    fileName_ = fileName;
    report_.fileName = fileName;
    // Marks this point as unmodified, so isModified() turns true again only after a later command.
    stack_.setClean();
    return true;
}

} // namespace report::designer
