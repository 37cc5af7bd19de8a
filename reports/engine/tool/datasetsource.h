#pragma once
#include "reports/engine/datasource.h"

#include <memory>

class Dataset;

// A dataset of the data layer seen as a report data source. The dataset stays the
// caller's unless it is handed over.
class DatasetSource : public report::ReportDataSource {
public:
    DatasetSource(QString name, Dataset *dataset);
    DatasetSource(QString name, std::unique_ptr<Dataset> owned);
    ~DatasetSource() override;

    QString name() const override { return name_; }
    int fieldCount() const override;
    QString fieldName(int field) const override;
    report::FieldKind fieldKind(int field) const override;
    int fieldIndex(const QString &name) const override;
    int rowCount() const override;
    int position() const override;
    void moveTo(int row) override;
    void first() override;
    void next() override;
    bool atEnd() const override;
    QVariant value(int field) const override;

private:
    QString name_;
    std::unique_ptr<Dataset> owned_;
    Dataset *ds_;
};

class SqlConnection;

// A report's own query (or a source given on the command line) opened as a data
// source; a statement that would change the database is refused before it runs.
std::unique_ptr<DatasetSource> openQuerySource(SqlConnection &conn, const QString &name, const QString &sql);
