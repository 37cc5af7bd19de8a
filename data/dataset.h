#pragma once
#include "data/errors.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <vector>

class SqlConnection;
class Statement;
struct sqlite3_stmt;
class FilterExpression;

// Growable byte buffer without the zero-filling and range checks of std::vector,
// for the packed row storage that every opened result is read into.
class PackedBytes {
public:
    PackedBytes() = default;
    PackedBytes(const PackedBytes &) = delete;
    PackedBytes &operator=(const PackedBytes &) = delete;
    ~PackedBytes() { std::free(data_); }
    void swap(PackedBytes &o) noexcept
    {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
    }
    char *data() { return data_; }
    const char *data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return cap_; }
    void clear() { size_ = 0; }
    void reserve(size_t n)
    {
        if (n <= cap_)
            return;
        char *p = static_cast<char *>(std::realloc(data_, n));
        if (!p)
            throw std::bad_alloc();
        data_ = p;
        cap_ = n;
    }
    void shrink_to_fit()
    {
        if (size_ == cap_)
            return;
        if (size_ == 0) {
            std::free(data_);
            data_ = nullptr;
            cap_ = 0;
            return;
        }
        if (char *p = static_cast<char *>(std::realloc(data_, size_))) {
            data_ = p;
            cap_ = size_;
        }
    }
    // Room for n more bytes; returns where they go. commit() adds what was written.
    char *grow(size_t n)
    {
        if (size_ + n > cap_)
            reserve(std::max(size_ + n, cap_ < 4096 ? 4096 : cap_ * 2));
        return data_ + size_;
    }
    void commit(size_t n) { size_ += n; }
    void push_back(char c)
    {
        *grow(1) = c;
        ++size_;
    }
    void append(const char *p, size_t n)
    {
        if (n)
            memcpy(grow(n), p, n);
        size_ += n;
    }

private:
    char *data_ = nullptr;
    size_t size_ = 0;
    size_t cap_ = 0;
};

enum class FieldType { Boolean, Integer, Float, Text, Memo, DateTime, Blob };

struct FieldDef {
    QString name;       // name in the result; "table.column" when the column name repeats in a join
    QString column;     // column name as SQLite reports it
    QString baseTable;  // table the column comes from ("" for expressions)
    QString baseColumn; // column in that table
    FieldType type = FieldType::Text;
    bool primaryKey = false;
    // Declared single precision (SINGLE, FLOAT4, REAL4): shown to 7 significant
    // digits rather than a double's 15.
    bool single = false;
    bool isNumeric() const { return type == FieldType::Integer || type == FieldType::Float; }
};

// Canonical text forms shared by every reader of values: numbers in their shortest
// exact form, booleans "True"/"False", dates "yyyy-MM-dd hh:mm:ss".
QString canonicalText(const QVariant &value, FieldType type);
// A number as the user reads it: rounded to the precision of its column (7 significant
// digits for single, 15 for double), so that the noise of binary fractions
// (0.200000001490116, 1.0030000000000001) does not show. The stored value is unchanged.
QString displayNumber(double value, bool single = false);
// A boolean written as text: "True", "Yes", "On", "1", "-1" or "False", "No", "Off", "0",
// in any case, blanks around ignored; nothing for any other text. Both a value given
// to a boolean field and a text stored in a boolean column are read this way.
std::optional<bool> booleanFromText(QStringView text);
// Converts a value to what the field stores; throws ConversionError naming value and field.
QVariant convertForField(const QVariant &value, const FieldDef &field);
// The value written to SQLite for a field value: dates as their text, booleans as 0 or 1.
QVariant storageValue(const QVariant &value);
QString fieldTypeName(FieldType t);

enum class DatasetState { Inactive, Browse, Edit, Insert };

// The rows of a statement as texts, each value as a dataset opened on the same
// statement gives it (textAt). Read by Dataset::readTexts, for lookups that compare
// with a dataset's texts without the cost of opening one.
struct ResultTexts {
    QStringList columns; // names as SQLite reports them
    int rowCount() const { return columns.isEmpty() ? 0 : int(values.size() / columns.size()); }
    const QString &text(int row, int column) const { return values[row * columns.size() + column]; }
    QVector<QString> values;  // row by row; empty for the columns not wanted
    QVector<FieldType> types; // per column, settled as open() settles a field's type
    // Every value packed as a dataset packs its rows, and where each row begins: a
    // dataset compares its values with these without making texts (Dataset::sameTextsAt).
    QByteArray cells;
    std::vector<size_t> rowStarts;
    // The text of any value, wanted or not.
    QString textOf(int row, int column) const;
};

// A scrollable, editable result set with a current row. The whole result is read
// when it opens (static cursor) into packed row storage; edits are posted by key.
class Dataset {
public:
    explicit Dataset(QString name = {}, SqlConnection *connection = nullptr);
    ~Dataset();
    // Steps through the statement's remaining rows: column types from the
    // declarations, or else from a column's first value, as open() settles them.
    // Only the columns marked in wanted get their texts (all when it is empty).
    static ResultTexts readTexts(Statement &statement, const QVector<bool> &wanted = {});
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    const QString &name() const { return name_; }
    SqlConnection *connection() const { return conn_; }
    void setConnection(SqlConnection *c);

    // Query kind: a statement. Table kind: a table name, read as "select * from t"
    // ordered by the index field names.
    void setSql(const QString &sql);
    QString sql() const { return sql_; }
    void clearSql();
    // Replaces the statement of an open query and reads its result at once, so that
    // views see one reset instead of the two of a close and an open. A closed
    // dataset just opens with it. On an error the dataset is closed.
    void replaceSql(const QString &sql);
    void setTableName(const QString &table);
    QString tableName() const { return table_; }
    // The table the rows come from: the table name, or for a statement the table of
    // its first field that has one ("" for none).
    QString sourceTable() const;
    void setIndexFieldNames(const QString &names); // "S_ID;S_NUMBER"
    QString indexFieldNames() const { return indexFields_; }

    // Master-detail: rows whose detailField equals master's masterField of its current row.
    void setMaster(Dataset *master, const QString &masterField, const QString &detailField);
    Dataset *master() const { return master_; }
    QString masterField() const { return masterField_; }
    QString detailField() const { return detailField_; }

    // Rows are identified on update by their key alone (the only mode we have; kept
    // as a flag because start-up sets it explicitly).
    void setKeyOnlyUpdates(bool on) { keyOnly_ = on; }
    bool keyOnlyUpdates() const { return keyOnly_; }
    // The table a row of a join is deleted from (the first table when empty).
    void setUpdateTable(const QString &table) { updateTable_ = table; }

    void open();
    void close();
    bool isOpen() const { return state_ != DatasetState::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    // Re-reads the result, keeping the current row by key when it still exists.
    void refresh();
    // Reads again from the database the rows whose field equals value (stored through
    // another dataset), in place: the list keeps its order, views hear of each row.
    // Only the columns of field's table are read; a row being edited keeps what is
    // typed, and a row no longer stored keeps what it showed. Returns the rows read.
    int refreshRows(const QString &field, const QVariant &value);

    DatasetState state() const { return state_; }
    bool isEditing() const { return state_ == DatasetState::Edit || state_ == DatasetState::Insert; }
    bool isModified() const { return modified_; }

    // Navigation (posts a pending edit first, like the old data layer did).
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int delta);
    void moveTo(int position); // 0-based position among visible rows
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;
    int position() const { return pos_; } // -1 when empty
    bool locate(const QString &field, const QVariant &value, bool caseInsensitive = true, bool partial = false);

    // Editing
    void insert(); // before the current row
    void append(); // at the end
    void edit();
    void post();
    void cancel();
    void remove(); // deletes the current row from the database
    // Deletes every visible row, first to last, as remove() n times would; views see
    // one reset at the end instead of n removals. Stops at the first error, keeping
    // what was deleted before it (the list shows that too).
    void removeAll();
    void checkBrowseMode(); // posts a modified edit, cancels an untouched one

    // Fields
    const QVector<FieldDef> &fields() const { return fields_; }
    int fieldCount() const { return fields_.size(); }
    int fieldIndex(const QString &name) const; // case-insensitive, -1 if absent
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    const FieldDef &field(const QString &name) const; // throws when absent
    QStringList fieldNames() const;
    // Changes whenever the fields are described anew (another statement or table):
    // views compare it instead of every name.
    int fieldsVersion() const { return fieldsVersion_; }

    QVariant value(int field) const;
    QVariant value(const QString &field) const;
    QString text(int field) const;
    QString text(const QString &field) const;
    bool isNull(const QString &field) const;
    double asFloat(const QString &field) const;
    qint64 asInteger(const QString &field) const;
    bool asBoolean(const QString &field) const;
    // Assigns a value converted to the field's type; enters edit mode when browsing.
    void setValue(int field, const QVariant &v);
    void setValue(const QString &field, const QVariant &v);

    // Values of any visible row without moving (for grid models).
    QVariant valueAt(int position, int field) const;
    QString textAt(int position, int field) const;
    // textAt as a grid shows it: numbers of floating-point fields by displayNumber.
    QString displayTextAt(int position, int field) const;
    // Compares a visible row with row of rows pair by pair (field, column): true where
    // textAt(position, field) is exactly rows.textOf(row, column). Equal values stored
    // alike under one type are equal without either text being made, so that comparing
    // many values is cheap.
    QVector<bool> sameTextsAt(int position, const ResultTexts &rows, int row,
                              const QVector<std::pair<int, int>> &pairs) const;

    // Filter in the old syntax over the rows already read.
    void setFilter(const QString &expr);
    QString filter() const { return filterText_; }
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }

    // Events, plain callbacks.
    std::function<void(Dataset &)> beforeInsert, onNewRecord, afterInsert, afterEdit, beforePost, afterPost,
        beforeDelete, afterDelete, afterScroll, afterOpen, beforeClose, afterClose, afterCancel;

    // Observers for views (grid models). They must not throw.
    struct Observer {
        virtual ~Observer() = default;
        virtual void datasetReset(Dataset &) {}
        virtual void rowChanged(Dataset &, int /*position*/) {}
        virtual void rowInserted(Dataset &, int /*position*/) {}
        virtual void rowRemoved(Dataset &, int /*position*/) {}
        // A stored row went from one position to another (its order changed).
        virtual void rowMoved(Dataset &, int /*from*/, int /*to*/) {}
        virtual void currentChanged(Dataset &, int /*position*/) {}
        virtual void stateChanged(Dataset &) {}
        // The current row is about to be stored or left: a view writes what its open
        // cell editor still holds into the row first, as the old data-aware controls
        // did, so that a command that posts or moves loses nothing typed.
        virtual void updateData(Dataset &) {}
        // The dataset is being destroyed: the observer drops its pointer to it. No
        // other call follows, and removeObserver is no longer needed.
        virtual void datasetDestroyed(Dataset &) {}
    };
    void addObserver(Observer *o);
    void removeObserver(Observer *o);
    // While controls are disabled (the calls nest), views hear nothing of what the
    // dataset does, and what they show may be out of date; enabling them tells them
    // once that it all changed.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return controlsDisabled_ > 0; }

    // Bytes held by the row storage (for memory measurements).
    qint64 storageBytes() const;

private:
    struct Row; // decoded values
    void readResult(sqlite3_stmt *stmt);
    void describeColumns(sqlite3_stmt *stmt, const QString &statement);
    QString effectiveSql() const;
    QVector<QVariant> decodeRow(int storageIndex) const;
    quint32 encodeRow(const QVector<QVariant> &values);
    int storageIndexAt(int position) const;
    void rebuildVisible();
    void setPosition(int pos, bool notify = true);
    void scrolled();
    // Moves the current, just stored row to where the index fields order it.
    void placeInOrder();
    QVariant storedValue(int storageIndex, int field) const;
    void masterChanged(bool force = false);
    void beginInsert(int at);
    void ensureCurrentOrInserting() const;
    void applyFilterChange();
    void compactIfWasteful();
    void ensureEditable(int field) const;
    void postEdit();
    void postInsert();
    void rereadRow(int storageIndex);
    void notifyReset();
    void notifyState();
    void notifyUpdateData();
    void ensureOpen() const;
    void ensureCurrent() const;
    struct TableInfo {
        QString table;
        QString keyColumn;
        int keyField = -1;
    };
    QVector<TableInfo> updatableTables() const;
    // WHERE condition that finds the row a stored row came from, binding into params.
    QString rowCondition(const TableInfo &t, const QVector<QVariant> &original, QVariantList &params) const;

    QString name_;
    SqlConnection *conn_ = nullptr;
    QString sql_;
    QString table_;
    QString indexFields_;
    Dataset *master_ = nullptr;
    QString masterField_, detailField_;
    std::vector<Dataset *> details_;
    bool keyOnly_ = false;
    QString updateTable_;
    QVariant lastMasterKey_;
    mutable QString preparedSql_; // effective statement, built once per configuration
    QString describedSql_;        // statement the field list was made for
    bool initializing_ = false;
    std::vector<bool> declared_;
    // What SQLite said of each column when fields_ was made (name, declared type,
    // table, origin, database), and which types it declared: a statement that differs
    // only in its values (the next router's operations) keeps the field list.
    QByteArray describedColumns_;
    std::vector<bool> declaredByStatement_;
    quint64 liveBytes_ = 0;

    DatasetState state_ = DatasetState::Inactive;
    QVector<FieldDef> fields_;
    int fieldsVersion_ = 0;
    PackedBytes store_;         // packed rows
    std::vector<quint32> rows_; // offsets into store_, in result order
    std::vector<int> visible_;  // indices into rows_ when filtered
    int pos_ = -1;
    bool eof_ = true, bof_ = true;

    // Edit buffer
    QVector<QVariant> buffer_;
    QVector<bool> changed_;
    bool modified_ = false;
    int insertAt_ = -1;                 // visible position of an inserted row
    int movedFrom_ = -1, movedTo_ = -1; // the last move placeInOrder made

    QString filterText_;
    bool filtered_ = false;
    std::unique_ptr<FilterExpression> filterExpr_;

    std::vector<Observer *> observers_;
    int controlsDisabled_ = 0;
    bool viewsStale_ = false;
    // The observers to tell now: none while controls are disabled.
    const std::vector<Observer *> &views();
};

// Disables the controls of some datasets for a scope: a multi-row command shows its
// outcome once, not every row on the way (also when it ends in an error).
class ControlsDisabled {
public:
    explicit ControlsDisabled(std::initializer_list<Dataset *> datasets) : datasets_(datasets)
    {
        for (Dataset *d : datasets_)
            d->disableControls();
    }
    ~ControlsDisabled()
    {
        for (Dataset *d : datasets_)
            d->enableControls();
    }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    std::vector<Dataset *> datasets_;
};
