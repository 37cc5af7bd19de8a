#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace report {

enum class FieldKind { Text, Number, Boolean, DateTime, Blob };

// What a report reads its rows from. The engine walks a source with first/next/atEnd
// and puts it back with moveTo on the row it found it on, so a host can hand over its
// live datasets (their current row is what header bands print).
class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;

    virtual QString name() const = 0;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual FieldKind fieldKind(int field) const
    {
        Q_UNUSED(field);
        return FieldKind::Text;
    }
    // Index of a field by name, ignoring letter case; -1 when there is none.
    virtual int fieldIndex(const QString &name) const;

    virtual int rowCount() const = 0;
    // Current row, 0-based; -1 when there is none.
    virtual int position() const = 0;
    virtual void moveTo(int row) = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    // True once next() has passed the last row, and on an empty source.
    virtual bool atEnd() const = 0;
    // Value of a field in the current row (invalid when there is no current row).
    virtual QVariant value(int field) const = 0;
};

// Rows held in memory: for tests, benchmarks and query results a host copies out.
class TableDataSource : public ReportDataSource {
public:
    explicit TableDataSource(QString name, QStringList fields = {}, QVector<FieldKind> kinds = {});

    void setFields(const QStringList &fields, const QVector<FieldKind> &kinds = {});
    void addRow(QVector<QVariant> row);
    void clearRows()
    {
        rows_.clear();
        pos_ = -1;
        end_ = true;
    }

    QString name() const override { return name_; }
    int fieldCount() const override { return int(fields_.size()); }
    QString fieldName(int field) const override { return fields_.value(field); }
    FieldKind fieldKind(int field) const override { return kinds_.value(field, FieldKind::Text); }
    int rowCount() const override { return int(rows_.size()); }
    int position() const override { return pos_; }
    void moveTo(int row) override;
    void first() override;
    void next() override;
    bool atEnd() const override { return end_; }
    QVariant value(int field) const override;

private:
    QString name_;
    QStringList fields_;
    QVector<FieldKind> kinds_;
    QVector<QVector<QVariant>> rows_;
    int pos_ = -1;
    bool end_ = true;
};

} // namespace report
