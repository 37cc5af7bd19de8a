/*
 * Adapts a data-layer dataset to the report engine's source interface by forwarding each call to
 * ds_, which points either at a caller's dataset or at owned_. The row calls check isOpen first,
 * so a closed dataset reads as no rows, position -1, at its end and with null values.
 * openQuerySource checks the statement, then builds, opens and hands over a dataset.
 */
#include "reports/engine/tool/datasetsource.h"

#include "data/dataset.h"
#include "data/readonlyquery.h"

// Borrows the dataset, which must outlive this source.
DatasetSource::DatasetSource(QString name, Dataset *dataset) : name_(std::move(name)), ds_(dataset) {}

// owned_ is declared before ds_, so it is set first and owned_.get() yields the pointer that was
// moved in.
DatasetSource::DatasetSource(QString name, std::unique_ptr<Dataset> owned)
    : name_(std::move(name)), owned_(std::move(owned)), ds_(owned_.get())
{
}

DatasetSource::~DatasetSource() = default;

int DatasetSource::fieldCount() const
{
    return ds_->fieldCount();
}

QString DatasetSource::fieldName(int field) const
{
    // QList::value gives a default field for an out-of-range index, so the name is then empty.
    return ds_->fields().value(field).name;
}

report::FieldKind DatasetSource::fieldKind(int field) const
{
    // Integer and Float both print as numbers; every type not listed reads as text.
    switch (ds_->fields().value(field).type) {
    case FieldType::Boolean: return report::FieldKind::Boolean;
    case FieldType::Integer:
    case FieldType::Float: return report::FieldKind::Number;
    case FieldType::DateTime: return report::FieldKind::DateTime;
    case FieldType::Blob: return report::FieldKind::Blob;
    default: return report::FieldKind::Text;
    }
}

int DatasetSource::fieldIndex(const QString &name) const
{
    return ds_->fieldIndex(name);
}

int DatasetSource::rowCount() const
{
    return ds_->isOpen() ? ds_->recordCount() : 0;
}

int DatasetSource::position() const
{
    return ds_->isOpen() ? ds_->position() : -1;
}

void DatasetSource::moveTo(int row)
{
    // Negative rows are ignored and leave the position where it was.
    if (ds_->isOpen() && row >= 0)
        ds_->moveTo(row);
}

void DatasetSource::first()
{
    if (ds_->isOpen())
        ds_->first();
}

void DatasetSource::next()
{
    if (ds_->isOpen())
        ds_->next();
}

bool DatasetSource::atEnd() const
{
    // An empty dataset counts as at its end even before first() is called.
    return !ds_->isOpen() || ds_->isEmpty() || ds_->eof();
}

QVariant DatasetSource::value(int field) const
{
    // Answers null without asking a closed or empty dataset for a value.
    if (!ds_->isOpen() || ds_->isEmpty())
        return {};
    return ds_->value(field);
}

std::unique_ptr<DatasetSource> openQuerySource(SqlConnection &conn, const QString &name, const QString &sql)
{
    // The check comes before the dataset exists, so a refused statement never runs; the name goes
    // into its message.
    requireReadOnlyQuery(conn, sql, QStringLiteral("The query ") + name);
    auto ds = std::make_unique<Dataset>(name, &conn);
    ds->setSql(sql);
    // Failures of the check or of open() reach the caller, which in main catches them as
    // DatabaseError.
    ds->open();
    return std::make_unique<DatasetSource>(name, std::move(ds));
}
