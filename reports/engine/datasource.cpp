/*
 * Gives report data sources a field look-up by name that ignores letter case, and implements an
 * in-memory table with a cursor. pos_ is the current row (-1 before any row) and end_ marks that
 * next has run past the last row. Each added row is padded or cut to the field count.
 */
#include "reports/engine/datasource.h"

namespace report {

int ReportDataSource::fieldIndex(const QString &name) const
{
    const int n = fieldCount();
    for (int i = 0; i < n; ++i)
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TableDataSource::TableDataSource(QString name, QStringList fields, QVector<FieldKind> kinds) : name_(std::move(name))
{
    setFields(fields, kinds);
}

void TableDataSource::setFields(const QStringList &fields, const QVector<FieldKind> &kinds)
{
    fields_ = fields;
    kinds_ = kinds;
}

void TableDataSource::addRow(QVector<QVariant> row)
{
    row.resize(fields_.size());
    rows_.push_back(std::move(row));
    // The first row added puts the cursor on it; later rows leave the cursor where it is.
    if (pos_ < 0) {
        pos_ = 0;
        end_ = false;
    }
}

void TableDataSource::moveTo(int row)
{
    if (rows_.isEmpty())
        return;
    // Out-of-range rows are clamped: with 3 rows, moveTo(7) lands on row 2 and moveTo(-1) on row
    // 0.
    pos_ = qBound(0, row, int(rows_.size()) - 1);
    end_ = false;
}

void TableDataSource::first()
{
    pos_ = rows_.isEmpty() ? -1 : 0;
    end_ = rows_.isEmpty();
}

void TableDataSource::next()
{
    // On the last row, next sets end_ but keeps pos_, so value still reads that row.
    if (pos_ < 0 || pos_ >= int(rows_.size()) - 1)
        end_ = true;
    else
        ++pos_;
}

QVariant TableDataSource::value(int field) const
{
    if (pos_ < 0 || pos_ >= int(rows_.size()) || field < 0 || field >= int(fields_.size()))
        return {};
    return rows_[pos_][field];
}

} // namespace report
