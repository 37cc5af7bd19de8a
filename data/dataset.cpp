/*
 * Holds a query result in memory as packed rows and gives grids and commands a cursor, field
 * access, editing and filtering over it. open() builds a statement from either a table name or
 * translated SQL, and adds a key condition when the dataset has a master. It describes the columns
 * as FieldDefs and packs every row into store_, with rows_ holding each row's offset and visible_
 * the storage indices that pass the filter. Edits go to buffer_, and post() writes them with
 * UPDATE or INSERT, then appends a new packed copy; compactIfWasteful reclaims the old copies.
 * Positions count visible rows plus any unsaved insert row, and details re-read whenever their
 * master's key changes.
 */
#include "data/dataset.h"
#include "data/connection.h"
#include "data/filter.h"
#include "data/sqldialect.h"
#include <QDateTime>
#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <sqlite3.h>

// ---------------------------------------------------------------------------
// Values and their text forms

namespace {

// Both the stored text of dates and the canonical text shown for DateTime fields.
// isCanonicalDateText recognises exactly this shape.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString shortestNumber(double d)
{
    // std::to_chars has no spelling for NaN that QString would read back, so NaN is written as a
    // word first.
    if (std::isnan(d))
        return QStringLiteral("NaN");
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double:
    // 0.1 gives "0.1", not 0.1000000000000000055. 64 bytes is more than any double needs.
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString booleanText(bool b)
{
    // The same words booleanFromText accepts, so a text written here reads back as the same
    // boolean.
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// A whole number read from an integer column becomes a qint64 only within 64 bits:
// converting a larger one is undefined, so it stays a double.
bool fitsInteger(double d)
{
    // 3.0 passes; 3.5 fails because floor gives 3.
    return d == std::floor(d) && std::abs(d) < 9.2e18;
}

// The stored form "yyyy-MM-dd hh:mm:ss", recognised without the general parser:
// grids show thousands of dates a second, and QDateTime's parser is slow.
bool isCanonicalDateText(QStringView s, QDate *date = nullptr, QTime *time = nullptr)
{
    // Each 'd' stands for one ASCII digit and every other character must match exactly, so only
    // the 19-character stored form passes, such as a space between date and time but no "T".
    static const char pattern[] = "dddd-dd-dd dd:dd:dd";
    if (s.size() != qsizetype(sizeof pattern - 1))
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (pattern[i] == 'd' ? (c < u'0' || c > u'9') : c != char16_t(pattern[i]))
            return false;
    }
    // Called only after every character has been checked as a digit, so each digit is its code
    // minus '0'.
    auto number = [&](int from, int digits) {
        int v = 0;
        for (int i = from; i < from + digits; ++i)
            v = v * 10 + (s[i].unicode() - u'0');
        return v;
    };
    const QDate d(number(0, 4), number(5, 2), number(8, 2));
    const QTime t(number(11, 2), number(14, 2), number(17, 2));
    // Digits in the right places can still name an impossible day, such as month 13 or hour 25.
    // Those are refused here and go to the general parser instead.
    if (!d.isValid() || !t.isValid())
        return false;
    if (date)
        *date = d;
    if (time)
        *time = t;
    return true;
}

QDateTime parseDateTime(const QString &text)
{
    // Formats are tried in order and the first match wins. Slash forms are read month first and
    // dot forms day first, so "3/4" style text never reaches a day-first reading.
    const QString t = text.trimmed();
    static const char *const formats[] = {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz",
                                          "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm",
                                          "yyyy-MM-dd",          "M/d/yyyy h:mm:ss",
                                          "M/d/yyyy h:mm",       "M/d/yyyy",
                                          "M/d/yyyy h:mm:ss AP", "d.M.yyyy",
                                          "d.M.yyyy h:mm:ss"};
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
        // Each format is also tried as a plain date, placed at midnight, in case the date-and-time
        // parse refuses it.
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return {};
}

bool isNumericVariant(const QVariant &v)
{
    // Bool counts as numeric, so convertForField turns true into 1 for Integer fields and 1.0 for
    // Float fields.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

} // namespace

QString displayNumber(double value, bool single)
{
    // Infinities and NaN skip rounding and get their text from shortestNumber directly.
    if (!std::isfinite(value))
        return shortestNumber(value);
    // Rounded to the column's digits, then written in the shortest form of that
    // rounded value: 12345680 rather than 1.234568e+07.
    const double rounded = QString::number(value, 'g', single ? 7 : 15).toDouble();
    // Comparing with 0 also catches -0.0, which then shows as "0" rather than "-0". A single field
    // holding 0.1 is read as 0.100000001490116; 'g' with 7 digits gives "0.1", and that is what
    // shows.
    return shortestNumber(rounded == 0 ? 0.0 : rounded);
}

QString fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Boolean: return QStringLiteral("boolean");
    case FieldType::Integer: return QStringLiteral("integer");
    case FieldType::Float: return QStringLiteral("floating point");
    case FieldType::Text: return QStringLiteral("text");
    case FieldType::Memo: return QStringLiteral("memo");
    case FieldType::DateTime: return QStringLiteral("date and time");
    case FieldType::Blob: return QStringLiteral("binary");
    }
    return {};
}

std::optional<bool> booleanFromText(QStringView text)
{
    // Words are compared without regard to case after trimming. "-1" counts as true because some
    // databases store true that way; any other number is neither.
    const QStringView t = text.trimmed();
    auto is = [t](const char *word) { return t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    if (is("true") || is("yes") || is("on") || is("1") || is("-1"))
        return true;
    if (is("false") || is("no") || is("off") || is("0"))
        return false;
    return std::nullopt;
}

QString canonicalText(const QVariant &value, FieldType type)
{
    // Null and invalid values give an empty string, whatever the field type.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Boolean:
        // Text stored in a Boolean field keeps its own spelling. Only real booleans become "True"
        // or "False".
        if (value.typeId() == QMetaType::QString)
            return value.toString();
        return booleanText(value.toBool());
    case FieldType::Integer:
    case FieldType::Float:
        // Integers keep every digit. Other numbers go through shortestNumber, so 2.0 gives "2" and
        // 2.5 gives "2.5".
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            return QString::number(value.toLongLong());
        if (isNumericVariant(value))
            return shortestNumber(value.toDouble());
        return value.toString();
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(kDateFormat);
        if (value.typeId() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0)).toString(kDateFormat);
        return value.toString();
    case FieldType::Blob: return QStringLiteral("(BLOB)");
    case FieldType::Text:
    case FieldType::Memo:
        if (value.typeId() == QMetaType::Double)
            return shortestNumber(value.toDouble());
        if (value.typeId() == QMetaType::Bool)
            return booleanText(value.toBool());
        return value.toString();
    }
    return value.toString();
}

QVariant storageValue(const QVariant &v)
{
    // Values bound into statements: dates go as stored text and booleans as integers 1 and 0,
    // matching what readResult packs for them. Every other value passes unchanged.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(kDateFormat);
    if (v.typeId() == QMetaType::Bool)
        return qint64(v.toBool() ? 1 : 0);
    return v;
}

QVariant convertForField(const QVariant &value, const FieldDef &field)
{
    // Blank text in a non-text field becomes null rather than failing, so clearing a grid cell
    // stores null. Text, Memo and Blob fields keep empty strings.
    if (!value.isValid() || value.isNull())
        return {};
    const bool isText = value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
    const QString text = isText ? value.toString() : QString();
    if (isText && field.type != FieldType::Text && field.type != FieldType::Memo && field.type != FieldType::Blob
        && text.trimmed().isEmpty())
        return {};
    // Builds the ConversionError for a refused value, naming the text, the type wanted and the
    // field.
    auto fail = [&](const char *what) -> ConversionError {
        return ConversionError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                                   .arg(value.toString(), QString::fromLatin1(what), field.name));
    };
    switch (field.type) {
    case FieldType::Boolean: {
        // Any non-zero number is true, so 2 and -1 both store as true.
        if (isNumericVariant(value))
            return value.toDouble() != 0.0;
        if (const std::optional<bool> b = booleanFromText(text))
            return *b;
        throw fail("boolean");
    }
    case FieldType::Integer: {
        if (value.typeId() == QMetaType::Bool)
            return qint64(value.toBool() ? 1 : 0);
        if (isNumericVariant(value)) {
            const double d = value.toDouble();
            // A double must be whole and within 64 bits: 12.0 stores as 12, while 12.5 and 1e19
            // throw. Text goes through toLongLong, so "12.5" also throws.
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
                if (d != std::floor(d) || std::abs(d) > 9.2e18)
                    throw fail("integer");
                return qint64(d);
            }
            return value.toLongLong();
        }
        bool ok = false;
        const qint64 i = text.trimmed().toLongLong(&ok);
        if (ok)
            return i;
        throw fail("integer");
    }
    case FieldType::Float: {
        if (isNumericVariant(value))
            return value.toDouble();
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        // Text such as "inf" or "nan" may parse but is refused because it is not finite.
        if (ok && std::isfinite(d))
            return d;
        throw fail("floating point");
    }
    case FieldType::DateTime: {
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        // Text, and any other type, is tried against every format parseDateTime knows. It throws
        // when none matches.
        const QDateTime dt = parseDateTime(value.toString());
        if (dt.isValid())
            return dt;
        throw fail("date and time");
    }
    case FieldType::Blob: return value.toByteArray();
    case FieldType::Text:
    case FieldType::Memo:
        // A non-text value is stored as its canonical text. Numbers other than booleans use the
        // Float form, so 2.0 becomes "2"; a bool becomes "True" or "False".
        if (!isText)
            return canonicalText(value, isNumericVariant(value) && value.typeId() != QMetaType::Bool ? FieldType::Float
                                                                                                     : FieldType::Text);
        return text;
    }
    return value;
}

namespace {

FieldType typeFromDecl(const char *decl, bool &known)
{
    // known reports whether a declared type existed at all. Columns without one, such as
    // expressions, are typed later from their first value.
    known = decl && *decl;
    if (!known)
        return FieldType::Text;
    // The first matching rule wins, so order matters. "BOOLEAN" is caught before the INT rule,
    // "TIMESTAMP" and "DATETIME" become DateTime, and "BIGINT" becomes Integer. "LONGBINARY" skips
    // the LONG rule because it also contains BINARY, and ends up Blob.
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("BOOL") || d.contains("BIT") || d.contains("YESNO") || d.contains("LOGICAL"))
        return FieldType::Boolean;
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldType::DateTime;
    if (d.contains("INT") || d.contains("COUNTER") || d.contains("AUTOINCREMENT")
        || (d.contains("LONG") && !d.contains("TEXT") && !d.contains("BINARY")))
        return FieldType::Integer;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUMERIC") || d.contains("DECIMAL")
        || d.contains("CURRENCY") || d.contains("MONEY") || d.contains("SINGLE"))
        return FieldType::Float;
    if (d.contains("MEMO") || d.contains("LONGTEXT") || d.contains("CLOB") || d.contains("NOTE"))
        return FieldType::Memo;
    if (d.contains("BLOB") || d.contains("OLE") || d.contains("BINARY") || d.contains("IMAGE"))
        return FieldType::Blob;
    return FieldType::Text;
}

bool declaresSingle(const char *decl)
{
    // Marks single-precision floats, so displayNumber rounds them to 7 significant digits instead
    // of 15.
    const QByteArray d = QByteArray(decl).toUpper();
    return d.contains("SINGLE") || d.contains("FLOAT4") || d.contains("REAL4");
}

// ---- packed row storage -------------------------------------------------
// Each cell: one tag byte, then a zigzag varint (integers), 8 bytes (floats), or a
// varint length and the bytes (text as UTF-8, blobs).
using Bytes = PackedBytes;
// Tags of the packed cell forms; the first byte of each cell is one of these.
enum : char { TagNull = 0, TagInt = 1, TagFloat = 2, TagText = 3, TagBlob = 4 };

// Stores 7 bits per byte, low bits first, and sets the high bit while more bytes follow. 300 is
// written as 0xAC then 0x02. A 64-bit value takes at most 10 bytes.
inline char *writeVarint(char *p, quint64 v)
{
    while (v >= 0x80) {
        *p++ = char((v & 0x7f) | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

// Advances p past the varint it reads, so callers can walk from one cell to the next.
quint64 getVarint(const char *&p)
{
    quint64 v = 0;
    int shift = 0;
    for (;;) {
        const unsigned char b = static_cast<unsigned char>(*p++);
        v |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}

inline void putInt(Bytes &out, qint64 i)
{
    // Reserves room for the tag and the longest varint, 11 bytes, then keeps only the bytes
    // written. Zigzag maps -1 to 1, 1 to 2 and -2 to 3, so small negative numbers stay one byte
    // long.
    char *start = out.grow(11);
    *start = TagInt;
    out.commit(size_t(writeVarint(start + 1, (quint64(i) << 1) ^ quint64(i >> 63)) - start));
}

void putFloat(Bytes &out, double d)
{
    // The double's 8 bytes are copied as they are. readCell copies them back with memcpy, because
    // cells are not aligned.
    char *p = out.grow(1 + sizeof d);
    *p = TagFloat;
    memcpy(p + 1, &d, sizeof d);
    out.commit(1 + sizeof d);
}

inline void putBytes(Bytes &out, char tag, const char *data, qsizetype n)
{
    // Reserves for the tag, the longest length varint and the data, then keeps what was used. With
    // n zero, only the tag and a zero length are stored.
    char *start = out.grow(11 + size_t(n));
    *start = tag;
    char *p = writeVarint(start + 1, quint64(n));
    if (n)
        memcpy(p, data, size_t(n));
    out.commit(size_t(p - start) + size_t(n));
}

void skipCell(const char *&p)
{
    // Cells vary in length, so reaching column k means skipping the k cells before it. Reading one
    // cell costs time linear in its column index.
    switch (*p++) {
    case TagNull: break;
    case TagInt: getVarint(p); break;
    case TagFloat: p += sizeof(double); break;
    default: {
        const quint64 n = getVarint(p);
        p += n;
    }
    }
}

// A stored cell as the field's type presents it.
QVariant readCell(const char *&p, FieldType type)
{
    // The type decides how a cell is presented. An integer read for a Text field becomes its
    // decimal string, and one read for a Boolean field becomes a bool.
    const char tag = *p++;
    switch (tag) {
    case TagNull: return {};
    case TagInt: {
        const quint64 z = getVarint(p);
        // Undoes the zigzag in putInt: z=3 gives 1 ^ -1 = -2.
        const qint64 i = qint64(z >> 1) ^ -qint64(z & 1);
        switch (type) {
        case FieldType::Boolean: return i != 0;
        case FieldType::Float: return double(i);
        case FieldType::Text:
        case FieldType::Memo: return QString::number(i);
        default: return i;
        }
    }
    case TagFloat: {
        double d;
        memcpy(&d, p, sizeof d);
        p += sizeof d;
        switch (type) {
        case FieldType::Boolean: return d != 0.0;
        case FieldType::Integer: return fitsInteger(d) ? QVariant(qint64(d)) : QVariant(d);
        case FieldType::Text:
        case FieldType::Memo: return shortestNumber(d);
        default: return d;
        }
    }
    case TagText: {
        const quint64 n = getVarint(p);
        const QString s = QString::fromUtf8(p, qsizetype(n));
        p += n;
        // Stored date text goes through the fast pattern first and the general parser second. Text
        // neither can read is returned as a string, not dropped.
        if (type == FieldType::DateTime) {
            QDate date;
            QTime time;
            if (isCanonicalDateText(s, &date, &time))
                return QDateTime(date, time);
            const QDateTime other = parseDateTime(s);
            return other.isValid() ? QVariant(other) : QVariant(s);
        }
        // Boolean fields holding words such as "yes" present them as bools. Other text stays a
        // string.
        if (type == FieldType::Boolean)
            if (const std::optional<bool> b = booleanFromText(s))
                return *b;
        return s;
    }
    default: {
        const quint64 n = getVarint(p);
        QByteArray b(p, qsizetype(n));
        p += n;
        return b;
    }
    }
}

// Packs one value the way readResult packs SQLite's values, so a row written after an edit reads
// back like one that was read.
void writeCell(Bytes &out, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        out.push_back(TagNull);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: putInt(out, v.toBool() ? 1 : 0); break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: putInt(out, v.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: putFloat(out, v.toDouble()); break;
    // Dates are packed as their stored text, so readCell brings them back as QDateTime through the
    // fast path.
    case QMetaType::QDateTime: {
        const QByteArray t = v.toDateTime().toString(kDateFormat).toUtf8();
        putBytes(out, TagText, t.constData(), t.size());
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        putBytes(out, TagBlob, b.constData(), b.size());
        break;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        putBytes(out, TagText, t.constData(), t.size());
    }
    }
}

// The spelling of a table name as a statement writes it ("Programs" for programs).
// Words are scanned by hand: this runs on every read of a join whose column names
// repeat (each move of the router list).
QString spelledTable(const QString &statement, const QString &table)
{
    // Only whole words count, so a table named Programs is not found inside ProgramsOld. For a
    // statement reading "FROM Programs" and table "programs", it returns "Programs"; when no word
    // matches, the table name comes back as given.
    const auto isStart = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
    };
    const auto isPart = [&](QChar c) { return isStart(c) || (c.unicode() >= '0' && c.unicode() <= '9'); };
    const qsizetype n = statement.size();
    for (qsizetype i = 0; i < n;) {
        if (!isStart(statement[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && isPart(statement[end]))
            ++end;
        const QStringView word = QStringView(statement).mid(i, end - i);
        if (word.compare(table, Qt::CaseInsensitive) == 0)
            return word.toString();
        i = end;
    }
    return table;
}

} // namespace

// ---------------------------------------------------------------------------

Dataset::Dataset(QString name, SqlConnection *connection) : name_(std::move(name)), conn_(connection) {}

// Observers are moved out before they are told, so one that removes itself inside datasetDestroyed
// leaves nothing to invalidate. The dataset then leaves its master's detail list, and its own
// details lose their master.
Dataset::~Dataset()
{
    // Views let go of a dataset that goes before them, so windows and the data module
    // may be destroyed in any order.
    const std::vector<Observer *> observers = std::move(observers_);
    observers_.clear();
    for (Observer *o : observers)
        o->datasetDestroyed(*this);
    if (master_) {
        auto &d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    for (Dataset *d : details_)
        d->master_ = nullptr;
}

void Dataset::setConnection(SqlConnection *c)
{
    // Closes the dataset first, so no result read through the old connection stays on show.
    if (isOpen())
        close();
    conn_ = c;
}

void Dataset::setSql(const QString &sql)
{
    // A dataset reads either a table or a statement: setting the SQL clears the table name.
    // preparedSql_ is cleared so effectiveSql builds the text again.
    preparedSql_.clear();
    if (isOpen())
        close();
    sql_ = sql;
    table_.clear();
}

void Dataset::clearSql()
{
    setSql(QString());
}

void Dataset::replaceSql(const QString &sql)
{
    // A dataset that reads a table, follows a master or is closed is replaced the plain way, by
    // closing and opening. An open plain statement is re-read without close(), so beforeClose and
    // afterClose do not run and details are not told in between.
    if (!isOpen() || !table_.isEmpty() || master_) {
        setSql(sql);
        open();
        return;
    }
    checkBrowseMode();
    sql_ = sql;
    preparedSql_.clear();
    // open() returns at once for an open dataset, so the state is marked inactive to make it read
    // again.
    state_ = DatasetState::Inactive;
    try {
        open();
    } catch (...) {
        // Whatever was shown is gone: the views learn that the dataset is closed.
        pos_ = -1;
        eof_ = bof_ = true;
        notifyReset();
        notifyState();
        throw;
    }
}

void Dataset::setTableName(const QString &table)
{
    preparedSql_.clear();
    if (isOpen())
        close();
    table_ = table;
    sql_.clear();
}

void Dataset::setIndexFieldNames(const QString &names)
{
    preparedSql_.clear();
    // Changing the order re-reads an open dataset through refresh, which keeps the current row by
    // its key where it can.
    indexFields_ = names;
    if (isOpen())
        refresh();
}

void Dataset::setMaster(Dataset *master, const QString &masterField, const QString &detailField)
{
    preparedSql_.clear();
    // The dataset moves from the old master's detail list to the new one, so only one master ever
    // re-reads it.
    if (master_) {
        auto &d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    master_ = master;
    masterField_ = masterField;
    detailField_ = detailField;
    if (master_)
        master_->details_.push_back(this);
}

QString Dataset::effectiveSql() const
{
    // Example: table Tools with a master on S_ID and index "S_ID;S_NUMBER" gives select * from
    // "Tools" where "S_ID"=? order by "S_ID", "S_NUMBER". A statement with a master is wrapped as
    // a subquery, so the detail field filters its result.
    if (!preparedSql_.isEmpty())
        return preparedSql_;
    QString order;
    if (!indexFields_.isEmpty()) {
        QStringList cols;
        for (const QString &f : indexFields_.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            cols << quoteIdent(f.trimmed());
        order = QStringLiteral(" order by ") + cols.join(QStringLiteral(", "));
    }
    if (!table_.isEmpty()) {
        QString s = QStringLiteral("select * from ") + quoteIdent(table_);
        if (master_)
            s += QStringLiteral(" where ") + quoteIdent(detailField_) + QStringLiteral("=?");
        return preparedSql_ = s + order;
    }
    QString statement = translateSql(sql_);
    if (master_)
        statement = QStringLiteral("select * from (") + statement + QStringLiteral(") where ")
                    + quoteIdent(detailField_) + QStringLiteral("=?") + order;
    return preparedSql_ = statement;
}

void Dataset::ensureOpen() const
{
    if (state_ == DatasetState::Inactive)
        throw DatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(name_));
}

void Dataset::ensureCurrent() const
{
    ensureOpen();
    if (pos_ < 0)
        throw DatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(name_));
}

void Dataset::open()
{
    if (isOpen())
        return;
    // The connection must be open before any dataset on it is opened. Empty SQL with no table is
    // refused before anything is prepared.
    if (!conn_ || !conn_->isOpen())
        throw DatabaseError(QStringLiteral("%1: the connection is not open").arg(name_));
    if (table_.isEmpty() && sql_.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("%1: CommandText does not return a result set").arg(name_));
    const QString sql = effectiveSql();
    const QString context = table_.isEmpty() ? QString() : QStringLiteral("table ") + table_;
    // Details are re-read on every move of their master, so they reuse a cached statement; other
    // datasets prepare a fresh one of their own.
    Statement statement = master_ ? conn_->prepareCached(sql, context) : conn_->prepareFresh(sql, context);
    sqlite3_stmt *stmt = statement.handle();
    try {
        if (master_) {
            QVariant key;
            // With the master closed or empty, key stays an invalid QVariant and is bound as it
            // is. lastMasterKey_ keeps the raw value, so masterChanged can compare keys later.
            if (master_->isOpen() && master_->recordCount() > 0) {
                const int mf = master_->fieldIndex(masterField_);
                if (mf < 0)
                    throw DatabaseError(QStringLiteral("%1: field '%2' not found").arg(master_->name_, masterField_));
                key = master_->value(mf);
            }
            lastMasterKey_ = key;
            key = storageValue(key);
            statement.bindUnchecked(1, key);
        }
        // A statement with no result columns, such as an UPDATE, cannot be shown as a dataset and
        // is refused before any step runs it.
        if (sqlite3_column_count(stmt) == 0)
            throw DatabaseError(QStringLiteral("%1: CommandText does not return a result set").arg(name_));
        // Columns are described again only when the statement text changed or no fields exist.
        // describeColumns itself keeps the FieldDefs when the columns turn out the same.
        if (describedSql_ != sql || fields_.isEmpty()) {
            describeColumns(stmt, table_.isEmpty() ? sql_ : table_);
            describedSql_ = sql;
        }
        readResult(stmt);
    } catch (...) {
        store_.clear();
        rows_.clear();
        throw;
    }
    // Releases the statement before events run; a cached one is reset for its next use by the
    // destructor.
    statement = Statement();

    state_ = DatasetState::Browse;
    // The filter is parsed against the new fields, which may differ from the last open. If it
    // cannot be parsed, the dataset ends up closed with the error passed on.
    if (!filterText_.isEmpty()) {
        try {
            filterExpr_ = std::make_unique<FilterExpression>(filterText_, fields_);
        } catch (...) {
            filterExpr_.reset();
            state_ = DatasetState::Inactive;
            store_.clear();
            rows_.clear();
            throw;
        }
    }
    rebuildVisible();
    // The cursor starts on the first row, or on -1 when there are no rows, with bof set either
    // way.
    pos_ = recordCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = pos_ < 0;
    notifyReset();
    notifyState();
    if (afterOpen)
        afterOpen(*this);
    // scrolled tells the views, runs afterScroll and makes every detail re-read for the new
    // current row.
    scrolled();
}

namespace {

void appendText(QByteArray &out, const char *text)
{
    if (text)
        out.append(text);
    out.append('\0');
}

} // namespace

void Dataset::describeColumns(sqlite3_stmt *stmt, const QString &statement)
{
    // Each call bumps fieldsVersion_, even when the fields are kept. Name, declared type, table,
    // origin column and database of each column form a NUL-separated fingerprint.
    const int n = sqlite3_column_count(stmt);
    ++fieldsVersion_;
    QByteArray columns;
    columns.reserve(n * 48);
    for (int i = 0; i < n; ++i) {
        appendText(columns, sqlite3_column_name(stmt, i));
        appendText(columns, sqlite3_column_decltype(stmt, i));
        appendText(columns, sqlite3_column_table_name(stmt, i));
        appendText(columns, sqlite3_column_origin_name(stmt, i));
        appendText(columns, sqlite3_column_database_name(stmt, i));
    }
    // Same fingerprint means the FieldDefs are kept. Undeclared columns go back to Text so that
    // this read's first values settle them again, and qualified names take the statement's current
    // spelling of their table.
    if (n == fields_.size() && columns == describedColumns_) {
        // The same columns: only what the last read settled and the statement's
        // spelling of joined tables may differ.
        for (int i = 0; i < n; ++i) {
            FieldDef &f = fields_[i];
            if (!declaredByStatement_[size_t(i)])
                f.type = FieldType::Text;
            if (f.name != f.column)
                f.name = spelledTable(statement, f.baseTable) + QLatin1Char('.') + f.column;
        }
        declared_ = declaredByStatement_;
        return;
    }
    describedColumns_.clear();
    fields_.clear();
    fields_.reserve(n);
    // Counts column names without regard to case, to find the names several tables of a join
    // share.
    QHash<QString, int> nameCount;
    for (int i = 0; i < n; ++i) {
        FieldDef f;
        f.column = QString::fromUtf8(sqlite3_column_name(stmt, i));
        const char *table = sqlite3_column_table_name(stmt, i);
        const char *origin = sqlite3_column_origin_name(stmt, i);
        f.baseTable = table ? QString::fromUtf8(table) : QString();
        f.baseColumn = origin ? QString::fromUtf8(origin) : QString();
        bool known = false;
        f.type = typeFromDecl(sqlite3_column_decltype(stmt, i), known);
        if (!known)
            f.type = FieldType::Text; // settled from the first value below
        f.single = f.type == FieldType::Float && declaresSingle(sqlite3_column_decltype(stmt, i));
        // A column is the key only when SQLite flags it as part of the primary key and it is also
        // the connection's one declared key column of its table. Expression columns have no table
        // or origin, so they never count.
        if (table && origin) {
            int pk = 0;
            const char *decl = nullptr;
            if (sqlite3_table_column_metadata(conn_->handle(), sqlite3_column_database_name(stmt, i), table, origin,
                                              &decl, nullptr, nullptr, &pk, nullptr)
                == SQLITE_OK) {
                f.primaryKey = pk && conn_->primaryKey(f.baseTable).compare(f.baseColumn, Qt::CaseInsensitive) == 0;
            }
        }
        f.name = f.column;
        nameCount[f.column.toLower()]++;
        fields_.push_back(f);
    }
    // A column name that several tables of a join share is told apart by its table.
    for (FieldDef &f : fields_) {
        // A join of Programs and Tools that both have P_ID gives Programs.P_ID and Tools.P_ID,
        // spelled as the statement spells them. A column that comes from no table keeps its bare
        // name.
        if (nameCount.value(f.column.toLower()) > 1 && !f.baseTable.isEmpty())
            f.name = spelledTable(statement, f.baseTable) + QLatin1Char('.') + f.column;
    }
    // Remember which types were declared; undeclared ones follow their first value.
    declared_.assign(size_t(n), true);
    for (int i = 0; i < n; ++i) {
        bool known = false;
        typeFromDecl(sqlite3_column_decltype(stmt, i), known);
        declared_[size_t(i)] = known;
    }
    declaredByStatement_ = declared_;
    describedColumns_ = columns;
}

void Dataset::readResult(sqlite3_stmt *stmt)
{
    store_.clear();
    rows_.clear();
    visible_.clear();
    const int n = int(fields_.size());
    int rc;
    // Every row is packed in full, and rows_ records where each one begins.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        rows_.push_back(quint32(store_.size()));
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL: store_.push_back(TagNull); break;
            case SQLITE_INTEGER:
                putInt(store_, sqlite3_column_int64(stmt, i));
                // An undeclared column takes the type of its first integer or float value; nulls
                // and blobs leave it open. Example: count(*) has no declared type, and its first
                // value, an integer, makes it Integer.
                if (!declared_[size_t(i)]) {
                    fields_[i].type = FieldType::Integer;
                    declared_[size_t(i)] = true;
                }
                break;
            case SQLITE_FLOAT:
                putFloat(store_, sqlite3_column_double(stmt, i));
                if (!declared_[size_t(i)]) {
                    fields_[i].type = FieldType::Float;
                    declared_[size_t(i)] = true;
                }
                break;
            case SQLITE_BLOB: {
                const void *b = sqlite3_column_blob(stmt, i);
                putBytes(store_, TagBlob, static_cast<const char *>(b), sqlite3_column_bytes(stmt, i));
                break;
            }
            default: {
                const unsigned char *t = sqlite3_column_text(stmt, i);
                putBytes(store_, TagText, reinterpret_cast<const char *>(t), sqlite3_column_bytes(stmt, i));
                // Text settles an undeclared column as Text, the type it already has, so a later
                // number does not change it.
                if (!declared_[size_t(i)])
                    declared_[size_t(i)] = true;
            }
            }
        }
        // rows_ holds 32-bit offsets, and this limit keeps every offset within them, so a huge
        // result throws instead.
        if (store_.size() > size_t(0xF0000000u))
            throw DatabaseError(QStringLiteral("%1: the result is too large to hold").arg(name_));
    }
    // A step that ended in anything but done raises SQLite's error for the connection.
    if (rc != SQLITE_DONE)
        conn_->raise();
    // Spare capacity is kept up to a quarter plus 4096 bytes. A 100000-byte store is shrunk only
    // if its capacity is above 129096.
    if (store_.capacity() > store_.size() + store_.size() / 4 + 4096)
        store_.shrink_to_fit();
    if (rows_.capacity() > rows_.size() + rows_.size() / 4 + 1024)
        rows_.shrink_to_fit();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // beforeClose sees the rows still in place. Everything is released before afterClose.
    if (beforeClose)
        beforeClose(*this);
    state_ = DatasetState::Inactive;
    {
        // Swapping with empty containers gives the memory back; clear() would keep the capacity.
        Bytes empty;
        store_.swap(empty);
    }
    std::vector<quint32>().swap(rows_);
    visible_.clear();
    // Forgetting the described statement makes the next open describe its columns again.
    describedSql_.clear();
    describedColumns_.clear();
    buffer_.clear();
    changed_.clear();
    modified_ = false;
    insertAt_ = -1;
    pos_ = -1;
    eof_ = bof_ = true;
    filterExpr_.reset();
    notifyReset();
    notifyState();
    if (afterClose)
        afterClose(*this);
    // Details re-read after their master closes, so they no longer show rows of the program that
    // was on show.
    for (Dataset *d : details_)
        d->masterChanged();
}

// Re-reads and keeps the current row where it can. Details are taken off while open() runs, and
// afterScroll and afterOpen are held back, so each runs once, after the final position is set.
void Dataset::refresh()
{
    ensureOpen();
    checkBrowseMode();
    // Keep the current row by its key when it is still there after the re-read.
    int keyField = -1;
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].primaryKey) {
            keyField = i;
            break;
        }
    // The key of the current row, found from the first primary-key field. Without such a field
    // only the old position is kept.
    const QVariant key = (keyField >= 0 && pos_ >= 0) ? value(keyField) : QVariant();
    const int oldPos = pos_;
    std::vector<Dataset *> details;
    details.swap(details_); // the details follow once, after the final position is set
    const auto restoreDetails = [&] { details_.swap(details); };
    try {
        state_ = DatasetState::Inactive;
        auto after = afterScroll, opened = afterOpen;
        afterScroll = nullptr;
        afterOpen = nullptr;
        try {
            open();
        } catch (...) {
            afterScroll = after;
            afterOpen = opened;
            throw;
        }
        afterScroll = after;
        afterOpen = opened;
    } catch (...) {
        // On failure the details are put back and told, so they do not keep rows of a master that
        // is now closed.
        restoreDetails();
        for (Dataset *d : details_)
            d->masterChanged();
        throw;
    }
    restoreDetails();
    int target = -1;
    if (key.isValid() && !key.isNull()) {
        const int count = recordCount();
        for (int p = 0; p < count; ++p)
            if (compareValues(valueAt(p, keyField), key) == 0) {
                target = p;
                break;
            }
    }
    // Without the key, or when its row is gone, the old position is kept, limited to the new
    // count. With six rows left, old position 9 becomes 5.
    if (target < 0 && oldPos >= 0)
        target = std::min(oldPos, recordCount() - 1);
    setPosition(target < 0 ? (recordCount() > 0 ? 0 : -1) : target, false);
    for (Observer *o : views())
        o->currentChanged(*this, pos_);
    if (afterScroll)
        afterScroll(*this);
    // force makes details re-read even when the master's key is unchanged, because their rows may
    // have changed too.
    for (Dataset *d : details_)
        d->masterChanged(true);
}

// ---------------------------------------------------------------------------
// Rows and positions

int Dataset::recordCount() const
{
    if (!isOpen())
        return 0;
    // The filtered count applies only while filtering is on and a filter exists. An unsaved insert
    // row counts as one more.
    const int base = filtered_ && filterExpr_ ? int(visible_.size()) : int(rows_.size());
    return base + (state_ == DatasetState::Insert ? 1 : 0);
}

int Dataset::storageIndexAt(int position) const
{
    // Maps a position to a storage index. The insert row has none and gives -1; positions after it
    // shift down by one. With insertAt_ at 2, position 3 reads storage row 2, or visible_[2] when
    // filtered.
    int p = position;
    if (state_ == DatasetState::Insert) {
        if (p == insertAt_)
            return -1;
        if (p > insertAt_)
            --p;
    }
    if (filtered_ && filterExpr_)
        return visible_[size_t(p)];
    return p;
}

QVector<QVariant> Dataset::decodeRow(int storageIndex) const
{
    QVector<QVariant> out;
    out.reserve(fields_.size());
    const char *p = store_.data() + rows_[size_t(storageIndex)];
    for (const FieldDef &f : fields_)
        out.push_back(readCell(p, f.type));
    return out;
}

quint32 Dataset::encodeRow(const QVector<QVariant> &values)
{
    // Appends the row at the end of the store. An old copy of the same row stays behind as garbage
    // until compactIfWasteful runs.
    const quint32 off = quint32(store_.size());
    for (const QVariant &v : values)
        writeCell(store_, v);
    return off;
}

QVariant Dataset::valueAt(int position, int field) const
{
    if (!isOpen() || position < 0 || position >= recordCount() || field < 0 || field >= fields_.size())
        return {};
    // The row being edited reads from the buffer, so grids show values not yet posted.
    if (isEditing() && position == pos_)
        return buffer_[field];
    const int si = storageIndexAt(position);
    const char *p = store_.data() + rows_[size_t(si)];
    for (int i = 0; i < field; ++i)
        skipCell(p);
    return readCell(p, fields_[field].type);
}

namespace {

// The text of a stored cell straight from its bytes, the same text canonicalText()
// gives for the value readCell() makes of it, without the QVariant in between: the
// grids ask for thousands of these a second. False where only the long way applies
// (dates not in their stored form, booleans stored as text, blobs).
bool storedCellText(const char *p, FieldType type, QString &out)
{
    // Blobs never have a fast text; canonicalText shows them as a placeholder.
    if (type == FieldType::Blob)
        return false;
    const char tag = *p++;
    switch (tag) {
    case TagNull: out.clear(); return true;
    case TagInt: {
        const quint64 z = getVarint(p);
        const qint64 i = qint64(z >> 1) ^ -qint64(z & 1);
        if (type == FieldType::Boolean)
            out = booleanText(i != 0);
        else if (type == FieldType::Float)
            out = shortestNumber(double(i));
        else
            out = QString::number(i);
        return true;
    }
    case TagFloat: {
        double d;
        memcpy(&d, p, sizeof d);
        if (type == FieldType::Boolean)
            out = booleanText(d != 0.0);
        else if (type == FieldType::Integer && fitsInteger(d))
            out = QString::number(qint64(d));
        else if (type == FieldType::DateTime)
            return false;
        else
            out = shortestNumber(d);
        return true;
    }
    case TagText: {
        if (type == FieldType::Boolean)
            return false;
        const quint64 n = getVarint(p);
        out = QString::fromUtf8(p, qsizetype(n));
        // A DateTime text in any other form goes the long way, so it shows in the stored format.
        return type != FieldType::DateTime || isCanonicalDateText(out);
    }
    default: return false;
    }
}

} // namespace

QString Dataset::textAt(int position, int field) const
{
    if (field < 0 || field >= fields_.size())
        return {};
    // The stored bytes are used only when they are what the cell shows, not for the row in the
    // edit buffer and not for the insert row.
    if (isOpen() && position >= 0 && position < recordCount() && !(isEditing() && position == pos_)) {
        const char *p = store_.data() + rows_[size_t(storageIndexAt(position))];
        for (int i = 0; i < field; ++i)
            skipCell(p);
        QString text;
        if (storedCellText(p, fields_[field].type, text))
            return text;
    }
    return canonicalText(valueAt(position, field), fields_[field].type);
}

QString Dataset::sourceTable() const
{
    // A statement dataset reports the table of its first column that has one, and an empty string
    // when none does.
    if (!table_.isEmpty())
        return table_;
    for (const FieldDef &f : fields_)
        if (!f.baseTable.isEmpty())
            return f.baseTable;
    return {};
}

QString Dataset::displayTextAt(int position, int field) const
{
    const QString text = textAt(position, field);
    // Only non-empty Float texts are rounded for display; other types and nulls show as textAt
    // gives them.
    if (field < 0 || field >= fields_.size() || fields_[field].type != FieldType::Float || text.isEmpty())
        return text;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? displayNumber(d, fields_[field].single) : text;
}

namespace {

// The bytes of one stored cell.
QByteArrayView cellBytes(const char *p)
{
    // Skips one cell to find where it ends; that span holds its tag and contents.
    const char *end = p;
    skipCell(end);
    return QByteArrayView(p, end - p);
}

bool isTextLike(FieldType type)
{
    // Types whose stored text shows as itself, so equal bytes mean equal shown texts.
    return type == FieldType::Text || type == FieldType::Memo || type == FieldType::Integer || type == FieldType::Float;
}

// The value of column in a packed row.
const char *cellOf(const char *row, int column)
{
    // The start of a column's cell, found by skipping the cells before it.
    for (int i = 0; i < column; ++i)
        skipCell(row);
    return row;
}

} // namespace

QString ResultTexts::textOf(int row, int column) const
{
    // Takes the fast text from the bytes where it can and the canonical text of the decoded value
    // otherwise, like textAt.
    const char *p = cellOf(cells.constData() + rowStarts[size_t(row)], column);
    QString text;
    if (!storedCellText(p, types[column], text))
        text = canonicalText(readCell(p, types[column]), types[column]);
    return text;
}

QVector<bool> Dataset::sameTextsAt(int position, const ResultTexts &rows, int row,
                                   const QVector<std::pair<int, int>> &pairs) const
{
    QVector<bool> same(pairs.size(), false);
    // Cell starts are gathered once per row, so comparing many pairs costs one pass over each row
    // instead of a skip per pair.
    const bool stored = isOpen() && position >= 0 && position < recordCount() && !(isEditing() && position == pos_);
    // Where each value of both rows begins, found in one pass over each.
    QVarLengthArray<const char *, 64> ours, theirs;
    if (stored) {
        const char *p = store_.data() + rows_[size_t(storageIndexAt(position))];
        for (int i = 0; i < fields_.size(); ++i) {
            ours.append(p);
            skipCell(p);
        }
        const char *q = rows.cells.constData() + rows.rowStarts[size_t(row)];
        for (int c = 0; c < rows.columns.size(); ++c) {
            theirs.append(q);
            skipCell(q);
        }
    }
    for (int k = 0; k < pairs.size(); ++k) {
        const auto [field, column] = pairs[k];
        if (field < 0 || field >= fields_.size() || column < 0 || column >= rows.columns.size())
            continue;
        if (stored) {
            const char *p = ours[field], *q = theirs[column];
            const FieldType type = fields_[field].type, other = rows.types[column];
            // Byte-equal cells of the same type show the same text. Two stored texts in text-like
            // fields are equal exactly when their bytes are, so no text is built for them.
            if (type == other && type != FieldType::Blob && cellBytes(p) == cellBytes(q)) {
                same[k] = true;
                continue;
            }
            // A stored text shows as itself in a text or number field.
            if (*p == TagText && *q == TagText && isTextLike(type) && isTextLike(other)) {
                same[k] = cellBytes(p) == cellBytes(q);
                continue;
            }
        }
        // All other cases compare the shown texts, such as an integer against a float with the
        // same value.
        same[k] = textAt(position, field) == rows.textOf(row, column);
    }
    return same;
}

ResultTexts Dataset::readTexts(Statement &statement, const QVector<bool> &wanted)
{
    // A statement with no handle gives an empty result.
    sqlite3_stmt *stmt = statement.handle();
    ResultTexts result;
    if (!stmt)
        return result;
    const int n = sqlite3_column_count(stmt);
    QVector<FieldType> types(n);
    std::vector<bool> declared(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        result.columns << QString::fromUtf8(sqlite3_column_name(stmt, i));
        bool known = false;
        types[i] = typeFromDecl(sqlite3_column_decltype(stmt, i), known);
        declared[size_t(i)] = known;
    }
    // Packed as open() packs them, and turned into texts once every undeclared type
    // is settled by its first value.
    Bytes store;
    std::vector<size_t> offsets;
    int rc;
    // Packs rows as readResult does, settling undeclared types from their first values, so the
    // texts match what an open dataset would show.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        offsets.push_back(store.size());
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL: store.push_back(TagNull); break;
            case SQLITE_INTEGER:
                putInt(store, sqlite3_column_int64(stmt, i));
                if (!declared[size_t(i)]) {
                    types[i] = FieldType::Integer;
                    declared[size_t(i)] = true;
                }
                break;
            case SQLITE_FLOAT:
                putFloat(store, sqlite3_column_double(stmt, i));
                if (!declared[size_t(i)]) {
                    types[i] = FieldType::Float;
                    declared[size_t(i)] = true;
                }
                break;
            case SQLITE_BLOB:
                putBytes(store, TagBlob, static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                         sqlite3_column_bytes(stmt, i));
                break;
            default: {
                const unsigned char *t = sqlite3_column_text(stmt, i);
                putBytes(store, TagText, reinterpret_cast<const char *>(t), sqlite3_column_bytes(stmt, i));
                declared[size_t(i)] = true;
            }
            }
        }
    }
    if (rc != SQLITE_DONE)
        statement.fail();
    // The statement is reset after the read so a cached one can run again.
    statement.reset();
    result.types = types;
    result.cells = QByteArray(store.data(), qsizetype(store.size()));
    result.rowStarts = offsets;
    result.values.resize(qsizetype(offsets.size()) * n);
    QString *out = result.values.data();
    for (const size_t offset : offsets) {
        const char *p = store.data() + offset;
        for (int i = 0; i < n; ++i, ++out) {
            // Only wanted columns get text; an empty wanted means all of them. The rest stay empty
            // strings but still have cells in cells.
            if (wanted.isEmpty() || (i < wanted.size() && wanted[i])) {
                // As textAt: the stored bytes where they say it, the value's canonical text otherwise.
                if (!storedCellText(p, types[i], *out)) {
                    const char *q = p;
                    *out = canonicalText(readCell(q, types[i]), types[i]);
                }
            }
            skipCell(p);
        }
    }
    return result;
}

void Dataset::rebuildVisible()
{
    visible_.clear();
    if (!filtered_ || !filterExpr_)
        return;
    visible_.reserve(rows_.size() / 4 + 1);
    QVector<QVariant> cache;
    for (int i = 0; i < int(rows_.size()); ++i) {
        const char *base = store_.data() + rows_[size_t(i)];
        // Decodes a field only when the filter asks for it, so one filtered column costs one cell
        // read per row.
        auto get = [&](int field) {
            const char *p = base;
            for (int k = 0; k < field; ++k)
                skipCell(p);
            return readCell(p, fields_[field].type);
        };
        if (filterExpr_->matches(get))
            visible_.push_back(i);
    }
}

// Keeps the position between 0 and count-1. On an empty result it sets -1 and both ends; otherwise
// bof and eof are left to the caller.
void Dataset::setPosition(int pos, bool notify)
{
    const int count = recordCount();
    if (count == 0) {
        pos_ = -1;
        bof_ = eof_ = true;
    } else {
        pos_ = std::clamp(pos, 0, count - 1);
    }
    if (notify)
        scrolled();
}

void Dataset::scrolled()
{
    // Views hear first, then afterScroll runs, then the details re-read.
    for (Observer *o : views())
        o->currentChanged(*this, pos_);
    if (afterScroll)
        afterScroll(*this);
    for (Dataset *d : details_)
        d->masterChanged();
}

void Dataset::masterChanged(bool force)
{
    // Computes the master's current key, null when the master is closed, empty or without the
    // field.
    if (!master_)
        return;
    QVariant key;
    if (master_->isOpen() && master_->recordCount() > 0 && master_->pos_ >= 0) {
        const int mf = master_->fieldIndex(masterField_);
        if (mf >= 0)
            key = master_->value(mf);
    }
    if (!isOpen())
        return;
    // Nothing is read again while the key is unchanged, unless forced or a row is being edited.
    // checkBrowseMode then posts or drops the edit before the re-read.
    if (!force && key == lastMasterKey_ && !isEditing())
        return;
    checkBrowseMode();
    lastMasterKey_ = key;
    const auto after = afterScroll, opened = afterOpen;
    state_ = DatasetState::Inactive;
    // afterOpen is held back for the re-read, while open() still runs scrolled, so afterScroll and
    // this dataset's own details follow the new rows.
    afterOpen = nullptr;
    try {
        open();
    } catch (...) {
        afterOpen = opened;
        throw;
    }
    afterOpen = opened;
    (void)after;
}

void Dataset::first()
{
    ensureOpen();
    checkBrowseMode();
    // A move first stores or drops any pending edit through checkBrowseMode.
    setPosition(0);
    bof_ = true;
    eof_ = recordCount() == 0;
}

void Dataset::last()
{
    ensureOpen();
    checkBrowseMode();
    setPosition(recordCount() - 1);
    eof_ = true;
    bof_ = recordCount() == 0;
}

void Dataset::next()
{
    ensureOpen();
    checkBrowseMode();
    // At the last row, or with none, next() only sets eof. A loop reading until eof sees the last
    // row exactly once.
    if (pos_ < 0 || pos_ >= recordCount() - 1) {
        eof_ = true;
        return;
    }
    bof_ = false;
    eof_ = false;
    setPosition(pos_ + 1);
}

void Dataset::prior()
{
    ensureOpen();
    checkBrowseMode();
    // At the first row, prior() only sets bof, without moving.
    if (pos_ <= 0) {
        bof_ = true;
        return;
    }
    bof_ = false;
    eof_ = false;
    setPosition(pos_ - 1);
}

void Dataset::moveBy(int delta)
{
    ensureOpen();
    // Does nothing when there is no current row.
    if (pos_ < 0)
        return;
    moveTo(pos_ + delta);
}

void Dataset::moveTo(int position)
{
    ensureOpen();
    const int count = recordCount();
    if (count == 0)
        return;
    // Grids hand over their pending cell edits before the row is stored.
    notifyUpdateData();
    if (isEditing()) {
        // Storing the row may drop it (an untouched new row) or move it to its place
        // in the order; aim for the same row afterwards.
        const bool toSelf = position == pos_;
        // An untouched insert row before the target is dropped, so the target moves up one. With
        // an insert at 2 and target 5, the target becomes 4.
        const bool wasInsertBefore = state_ == DatasetState::Insert && insertAt_ < position;
        movedFrom_ = movedTo_ = -1;
        checkBrowseMode();
        if (toSelf && state_ == DatasetState::Browse && recordCount() == count) {
            position = pos_;
        } else if (wasInsertBefore && state_ == DatasetState::Browse && recordCount() < count) {
            --position;
        } else if (movedFrom_ >= 0) {
            if (movedFrom_ < position && position <= movedTo_)
                --position;
            else if (movedTo_ <= position && position < movedFrom_)
                ++position;
        }
    }
    const int target = std::clamp(position, 0, recordCount() - 1);
    bof_ = target == 0;
    eof_ = false;
    if (target == pos_)
        return;
    setPosition(target);
}

bool Dataset::locate(const QString &field, const QVariant &value, bool caseInsensitive, bool partial)
{
    ensureOpen();
    const int f = fieldIndex(field);
    if (f < 0)
        throw DatabaseError(QStringLiteral("%1: field '%2' not found").arg(name_, field));
    checkBrowseMode();
    const int count = recordCount();
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int p = 0; p < count; ++p) {
        const QVariant v = valueAt(p, f);
        bool hit;
        // A null value looks for a null cell.
        if (value.isNull() || !value.isValid())
            hit = v.isNull();
        else if (partial)
            hit = textAt(p, f).startsWith(value.toString(), cs);
        else if (fields_[f].isNumeric() || fields_[f].type == FieldType::Boolean)
            hit = !v.isNull() && compareValues(v, value) == 0;
        else
            hit = !v.isNull() && canonicalText(v, fields_[f].type).compare(value.toString(), cs) == 0;
        // The first match becomes current. With no match the position stays and false is returned.
        if (hit) {
            bof_ = eof_ = false;
            if (p != pos_)
                setPosition(p);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Fields

int Dataset::fieldIndex(const QString &name) const
{
    // Full names are tried first, so a qualified name wins over a bare column that several fields
    // share.
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // "P_ID" still finds "programs.P_ID" when only the qualified names exist.
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].column.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef &Dataset::field(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(name_, name));
    return fields_[i];
}

QStringList Dataset::fieldNames() const
{
    QStringList out;
    for (const FieldDef &f : fields_)
        out << f.name;
    return out;
}

QVariant Dataset::value(int field) const
{
    // An index out of range throws, while having no current row gives an invalid QVariant.
    ensureOpen();
    if (field < 0 || field >= fields_.size())
        throw DatabaseError(QStringLiteral("%1: field index %2 out of range").arg(name_).arg(field));
    if (pos_ < 0)
        return {};
    return valueAt(pos_, field);
}

QVariant Dataset::value(const QString &f) const
{
    ensureOpen();
    const int i = fieldIndex(f);
    if (i < 0)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(name_, f));
    return value(i);
}

QString Dataset::text(int f) const
{
    return canonicalText(value(f), fields_[f].type);
}

QString Dataset::text(const QString &f) const
{
    const int i = fieldIndex(f);
    if (i < 0)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(name_, f));
    return text(i);
}

bool Dataset::isNull(const QString &f) const
{
    return value(f).isNull();
}

double Dataset::asFloat(const QString &f) const
{
    const QVariant v = value(f);
    // Null reads as 0. Text that is not a number throws ConversionError.
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return d;
}

qint64 Dataset::asInteger(const QString &f) const
{
    const QVariant v = value(f);
    if (v.isNull())
        return 0;
    bool ok = false;
    // A whole number is taken as it is. Otherwise the double is rounded, so "2.5" gives 3.
    const qint64 i = v.toLongLong(&ok);
    if (ok)
        return i;
    const double d = v.toDouble(&ok);
    if (ok)
        return qint64(std::llround(d));
    throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
}

bool Dataset::asBoolean(const QString &f) const
{
    const QVariant v = value(f);
    if (v.isNull())
        return false;
    // Text goes through the Boolean conversion, so "yes" is true and unknown text throws
    // ConversionError.
    if (v.typeId() == QMetaType::QString) {
        FieldDef probe;
        probe.name = f;
        probe.type = FieldType::Boolean;
        return convertForField(v, probe).toBool();
    }
    return v.toBool();
}

void Dataset::setValue(int f, const QVariant &v)
{
    ensureCurrentOrInserting();
    if (f < 0 || f >= fields_.size())
        throw DatabaseError(QStringLiteral("%1: field index %2 out of range").arg(name_).arg(f));
    // Converting first means a value that cannot be stored throws before the row enters Edit.
    const QVariant converted = convertForField(v, fields_[f]); // before any state change
    if (!isEditing())
        edit();
    // Only fields from a table can be written. Values set while a new row is being initialized
    // change the buffer but do not mark the row modified.
    if (fields_[f].baseTable.isEmpty())
        throw DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(fields_[f].name));
    buffer_[f] = converted;
    changed_[f] = true;
    if (!initializing_)
        modified_ = true;
    for (Observer *o : views())
        o->rowChanged(*this, pos_);
}

void Dataset::setValue(const QString &f, const QVariant &v)
{
    ensureOpen();
    const int i = fieldIndex(f);
    if (i < 0)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(name_, f));
    setValue(i, v);
}

void Dataset::ensureCurrentOrInserting() const
{
    ensureOpen();
    if (state_ != DatasetState::Insert && pos_ < 0)
        throw DatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(name_));
}

// ---------------------------------------------------------------------------
// Editing

void Dataset::edit()
{
    // Copies the stored row into the buffer. Calling edit() on a row already in Edit or Insert
    // keeps the buffer as it is.
    ensureCurrent();
    if (isEditing())
        return;
    buffer_ = decodeRow(storageIndexAt(pos_));
    changed_ = QVector<bool>(fields_.size(), false);
    modified_ = false;
    state_ = DatasetState::Edit;
    notifyState();
    if (afterEdit)
        afterEdit(*this);
}

void Dataset::insert()
{
    ensureOpen();
    checkBrowseMode();
    // Inserts at the current position, or at 0 on an empty list; append inserts after the last
    // row.
    beginInsert(pos_ < 0 ? 0 : pos_);
}

void Dataset::append()
{
    ensureOpen();
    checkBrowseMode();
    beginInsert(recordCount());
}

void Dataset::beginInsert(int at)
{
    // beforeInsert runs while the old current row is still readable.
    if (beforeInsert)
        beforeInsert(*this);
    buffer_ = QVector<QVariant>(fields_.size());
    changed_ = QVector<bool>(fields_.size(), false);
    modified_ = false;
    insertAt_ = at;
    state_ = DatasetState::Insert;
    pos_ = at;
    for (Observer *o : views())
        o->rowInserted(*this, at);
    initializing_ = true;
    try {
        // A new detail row belongs to the master's current row before any event runs.
        if (master_ && master_->isOpen() && master_->pos_ >= 0) {
            const int df = fieldIndex(detailField_);
            const int mf = master_->fieldIndex(masterField_);
            if (df >= 0 && mf >= 0)
                setValue(df, master_->value(mf));
        }
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        initializing_ = false;
        cancel();
        throw;
    }
    initializing_ = false;
    notifyState();
    for (Observer *o : views())
        o->currentChanged(*this, pos_);
    if (afterInsert)
        afterInsert(*this);
    // The new row has no key yet: its details are empty until it is stored.
    for (Dataset *d : details_)
        d->masterChanged();
}

void Dataset::checkBrowseMode()
{
    notifyUpdateData();
    if (!isEditing())
        return;
    // Pending changes are posted. An unmodified row leaves Edit, and an unmodified new row is
    // dropped.
    if (modified_)
        post();
    else
        cancel();
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    // Cancelling an insert removes the row from the views and steps back onto a stored row.
    // Cancelling an edit only redraws the row.
    const bool wasInsert = state_ == DatasetState::Insert;
    const int at = insertAt_;
    state_ = DatasetState::Browse;
    buffer_.clear();
    changed_.clear();
    modified_ = false;
    insertAt_ = -1;
    if (wasInsert) {
        for (Observer *o : views())
            o->rowRemoved(*this, at);
        setPosition(std::min(at, recordCount() - 1), false);
        for (Observer *o : views())
            o->currentChanged(*this, pos_);
        // Back on a stored row: its details show again.
        for (Dataset *d : details_)
            d->masterChanged();
    } else {
        for (Observer *o : views())
            o->rowChanged(*this, pos_);
    }
    notifyState();
    if (afterCancel)
        afterCancel(*this);
}

QVector<Dataset::TableInfo> Dataset::updatableTables() const
{
    // One entry per base table, in the order of first appearance. keyField is set only when the
    // result includes that table's declared key column.
    QVector<TableInfo> out;
    for (int i = 0; i < fields_.size(); ++i) {
        const FieldDef &f = fields_[i];
        if (f.baseTable.isEmpty())
            continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const TableInfo &t) {
            return t.table.compare(f.baseTable, Qt::CaseInsensitive) == 0;
        });
        if (it == out.end()) {
            TableInfo t;
            t.table = f.baseTable;
            t.keyColumn = conn_->primaryKey(f.baseTable);
            out.push_back(t);
            it = out.end() - 1;
        }
        if (it->keyField < 0 && !it->keyColumn.isEmpty()
            && f.baseColumn.compare(it->keyColumn, Qt::CaseInsensitive) == 0)
            it->keyField = i;
    }
    return out;
}

void Dataset::post()
{
    notifyUpdateData();
    if (!isEditing())
        return;
    // beforePost may throw and leave the row in Edit or Insert. A failing write does the same, so
    // the user can correct the row.
    if (beforePost)
        beforePost(*this);
    if (state_ == DatasetState::Insert)
        postInsert();
    else
        postEdit();
    state_ = DatasetState::Browse;
    modified_ = false;
    buffer_.clear();
    changed_.clear();
    insertAt_ = -1;
    for (Observer *o : views())
        o->rowChanged(*this, pos_);
    // Placing runs after the state is Browse, because placeInOrder acts only in Browse.
    placeInOrder();
    notifyState();
    if (afterPost)
        afterPost(*this);
}

QVariant Dataset::storedValue(int storageIndex, int field) const
{
    // Reads the stored copy by storage index, ignoring any edit buffer.
    const char *p = store_.data() + rows_[size_t(storageIndex)];
    for (int i = 0; i < field; ++i)
        skipCell(p);
    return readCell(p, fields_[field].type);
}

// The list is read ordered by its index fields; a stored row whose values moved it
// elsewhere in that order goes there now, as the old data layer's sorted lists did,
// and stays the current row. The item commands (insert below, move, renumber) rely
// on it. Rows that compare equal keep their places.
void Dataset::placeInOrder()
{
    // Returns early with no index fields, when a field is unknown, or when the row is already
    // between its neighbours.
    movedFrom_ = movedTo_ = -1;
    if (indexFields_.isEmpty() || pos_ < 0 || state_ != DatasetState::Browse)
        return;
    std::vector<int> keys;
    for (const QString &name : indexFields_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int f = fieldIndex(name.trimmed());
        if (f < 0)
            return;
        keys.push_back(f);
    }
    const int count = int(rows_.size());
    const int si = storageIndexAt(pos_);
    const std::vector<QVariant> mine = [&] {
        std::vector<QVariant> v;
        for (int f : keys)
            v.push_back(storedValue(si, f));
        return v;
    }();
    // Compares row r with this one: < 0 when r sorts before it.
    auto compareWith = [&](int r) {
        for (size_t k = 0; k < keys.size(); ++k)
            if (const int c = compareValues(storedValue(r, keys[k]), mine[k]))
                return c;
        return 0;
    };
    if ((si == 0 || compareWith(si - 1) <= 0) && (si == count - 1 || compareWith(si + 1) >= 0))
        return;
    // Among the other rows, in storage order: after every one that does not sort after it.
    int lo = 0, hi = count - 1;
    // Binary search over the other rows, skipping si: mid counts them, r is mid's storage index.
    // Example: S_NUMBER 1,2,3,4 with row 0 changed to 3.5 ends with lo 2, and the rows become
    // 2,3,3.5,4.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int r = mid < si ? mid : mid + 1;
        if (compareWith(r) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int ni = lo;
    const quint32 offset = rows_[size_t(si)];
    rows_.erase(rows_.begin() + si);
    rows_.insert(rows_.begin() + ni, offset);

    const int from = pos_;
    int to = ni;
    // visible_ indices are adjusted for the removal and the new place. The row is inserted where
    // it belongs among them, so its position among visible rows may differ from ni.
    if (filtered_ && filterExpr_) {
        // Positions among the visible rows: the others keep their order.
        visible_.erase(visible_.begin() + from);
        for (int &v : visible_) {
            if (v > si)
                --v;
            if (v >= ni)
                ++v;
        }
        const auto at = std::lower_bound(visible_.begin(), visible_.end(), ni);
        to = int(at - visible_.begin());
        visible_.insert(at, ni);
    }
    if (to == from)
        return;
    pos_ = to;
    movedFrom_ = from;
    movedTo_ = to;
    for (Observer *o : views())
        o->rowMoved(*this, from, to);
    for (Observer *o : views())
        o->currentChanged(*this, pos_);
}

QString Dataset::rowCondition(const TableInfo &t, const QVector<QVariant> &original, QVariantList &params) const
{
    // With the key in the result, the row is found by key alone.
    if (t.keyField >= 0) {
        params << storageValue(original[t.keyField]);
        return quoteIdent(t.keyColumn) + QStringLiteral("=?");
    }
    // No key in the result: find the row by every value it was read with.
    QStringList conds;
    for (int i = 0; i < fields_.size(); ++i) {
        if (fields_[i].baseTable.compare(t.table, Qt::CaseInsensitive) != 0 || fields_[i].type == FieldType::Blob)
            continue;
        // IS matches nulls too, and LIMIT 1 changes a single row even when several have the same
        // values. Blob columns take no part.
        conds << quoteIdent(fields_[i].baseColumn) + QStringLiteral(" IS ?");
        params << storageValue(original[i]);
    }
    return QStringLiteral("rowid IN (SELECT rowid FROM ") + quoteIdent(t.table) + QStringLiteral(" WHERE ")
           + conds.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 1)");
}

void Dataset::postEdit()
{
    const int si = storageIndexAt(pos_);
    const QVector<QVariant> original = decodeRow(si);
    bool any = false;
    for (const TableInfo &t : updatableTables()) {
        QStringList sets;
        QVariantList params;
        // Each table gets its own UPDATE, holding only the columns changed in that table.
        for (int i = 0; i < fields_.size(); ++i) {
            if (!changed_[i] || fields_[i].baseTable.compare(t.table, Qt::CaseInsensitive) != 0)
                continue;
            sets << quoteIdent(fields_[i].baseColumn) + QStringLiteral("=?");
            params << storageValue(buffer_[i]);
        }
        if (sets.isEmpty())
            continue;
        const QString where = rowCondition(t, original, params);
        const QString sql = QStringLiteral("UPDATE ") + quoteIdent(t.table) + QStringLiteral(" SET ")
                            + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where;
        // No changed row means the row was altered or removed elsewhere since it was read.
        if (conn_->executeNative(sql, params) == 0)
            throw DatabaseError(QStringLiteral(
                "Row cannot be located for updating. Some values may have been changed since it was last read."));
        any = true;
    }
    Q_UNUSED(any);
    // The edited row is stored as a new packed copy and its offset replaces the old one.
    rows_[size_t(si)] = encodeRow(buffer_);
    compactIfWasteful();
}

namespace {

// Column k of a statement's current row as a stored cell of that type reads.
QVariant columnValue(sqlite3_stmt *stmt, int k, FieldType type, Bytes &cell)
{
    // Goes through packing and readCell, so values get the same typing as an open read.
    cell.clear();
    switch (sqlite3_column_type(stmt, k)) {
    case SQLITE_NULL: cell.push_back(TagNull); break;
    case SQLITE_INTEGER: putInt(cell, sqlite3_column_int64(stmt, k)); break;
    case SQLITE_FLOAT: putFloat(cell, sqlite3_column_double(stmt, k)); break;
    case SQLITE_BLOB:
        putBytes(cell, TagBlob, static_cast<const char *>(sqlite3_column_blob(stmt, k)), sqlite3_column_bytes(stmt, k));
        break;
    default:
        putBytes(cell, TagText, reinterpret_cast<const char *>(sqlite3_column_text(stmt, k)),
                 sqlite3_column_bytes(stmt, k));
    }
    const char *p = cell.data();
    return readCell(p, type);
}

// The quoted base columns of the fields that come from table, and those fields.
void columnsOfTable(const QVector<FieldDef> &fields, const QString &table, QStringList *select, QVector<int> *which)
{
    // Lists the quoted base columns of fields that come from table, with the matching field
    // indices.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].baseTable.compare(table, Qt::CaseInsensitive) == 0) {
            *select << quoteIdent(fields[i].baseColumn);
            *which << i;
        }
}

} // namespace

// For every row whose field equals value, re-reads that table's columns from the database's first
// matching row. The edited row is skipped. Returns the number of rows updated.
int Dataset::refreshRows(const QString &field, const QVariant &value)
{
    const int f = fieldIndex(field);
    if (!isOpen() || f < 0 || value.isNull() || fields_[f].baseTable.isEmpty())
        return 0;
    const QString &table = fields_[f].baseTable;
    QStringList select;
    QVector<int> which;
    columnsOfTable(fields_, table, &select, &which);
    Statement statement = conn_->prepareCached(QStringLiteral("SELECT ") + select.join(QStringLiteral(", "))
                                               + QStringLiteral(" FROM ") + quoteIdent(table) + QStringLiteral(" WHERE ")
                                               + quoteIdent(fields_[f].baseColumn) + QStringLiteral("=? LIMIT 1"));
    statement.bindVariant(1, storageValue(value));
    sqlite3_stmt *stmt = statement.handle();
    int read = 0;
    Bytes cell;
    const int count = recordCount();
    for (int p = 0; p < count; ++p) {
        if ((isEditing() && p == pos_) || compareValues(valueAt(p, f), value) != 0)
            continue;
        // Each matching row reruns the same bound statement.
        sqlite3_reset(stmt);
        if (sqlite3_step(stmt) != SQLITE_ROW)
            continue;
        const int si = storageIndexAt(p);
        QVector<QVariant> values = decodeRow(si);
        for (int k = 0; k < which.size(); ++k)
            values[which[k]] = columnValue(stmt, k, fields_[which[k]].type, cell);
        rows_[size_t(si)] = encodeRow(values);
        ++read;
        for (Observer *o : views())
            o->rowChanged(*this, p);
    }
    sqlite3_reset(stmt);
    if (read)
        compactIfWasteful();
    return read;
}

void Dataset::postInsert()
{
    const QVector<TableInfo> tables = updatableTables();
    QString table;
    // Every changed field must come from one table, because only one INSERT is written.
    for (int i = 0; i < fields_.size(); ++i)
        if (changed_[i] && !fields_[i].baseTable.isEmpty()) {
            if (table.isEmpty())
                table = fields_[i].baseTable;
            else if (table.compare(fields_[i].baseTable, Qt::CaseInsensitive) != 0)
                throw DatabaseError(QStringLiteral("%1: a new row can be written to one table only").arg(name_));
        }
    // With nothing changed, the row goes to the dataset's own table, or else to the first
    // updatable table, as an all-default row.
    if (table.isEmpty())
        table = !table_.isEmpty() ? table_ : (tables.isEmpty() ? QString() : tables.front().table);
    if (table.isEmpty())
        throw DatabaseError(QStringLiteral("%1: the result cannot be updated").arg(name_));
    QStringList cols, marks;
    QVariantList params;
    for (int i = 0; i < fields_.size(); ++i) {
        if (!changed_[i] || fields_[i].baseTable.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        cols << quoteIdent(fields_[i].baseColumn);
        marks << QStringLiteral("?");
        params << storageValue(buffer_[i]);
    }
    const QString sql = cols.isEmpty()
                            ? QStringLiteral("INSERT INTO ") + quoteIdent(table) + QStringLiteral(" DEFAULT VALUES")
                            : QStringLiteral("INSERT INTO ") + quoteIdent(table) + QStringLiteral(" (")
                                  + cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                  + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    conn_->executeNative(sql, params);
    // SQLite's rowid of the inserted row, used to read it back.
    const qint64 rowid = conn_->lastInsertId();

    // Read the row back so generated keys and column defaults show as stored.
    QStringList select;
    QVector<int> which;
    columnsOfTable(fields_, table, &select, &which);
    if (!select.isEmpty()) {
        const Statement statement =
            conn_->prepareCached(QStringLiteral("SELECT ") + select.join(QStringLiteral(", "))
                                 + QStringLiteral(" FROM ") + quoteIdent(table) + QStringLiteral(" WHERE rowid=?"));
        sqlite3_stmt *stmt = statement.handle();
        sqlite3_bind_int64(stmt, 1, rowid);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            Bytes cell;
            for (int k = 0; k < which.size(); ++k)
                buffer_[which[k]] = columnValue(stmt, k, fields_[which[k]].type, cell);
        }
    }

    const quint32 off = encodeRow(buffer_);
    const bool filtered = filtered_ && filterExpr_;
    const int baseCount = filtered ? int(visible_.size()) : int(rows_.size());
    int storageIndex;
    // Unfiltered, the row goes to its position. Filtered, it goes before the visible row at that
    // position, or at the end.
    if (!filtered)
        storageIndex = insertAt_;
    else
        storageIndex = insertAt_ < baseCount ? visible_[size_t(insertAt_)] : int(rows_.size());
    rows_.insert(rows_.begin() + storageIndex, off);
    if (filtered) {
        // A row inserted while filtered is added to visible_ without testing it against the
        // filter.
        for (int &v : visible_)
            if (v >= storageIndex)
                ++v;
        visible_.insert(visible_.begin() + insertAt_, storageIndex);
    }
    // The new row's key is known now; its details can follow it.
    for (Dataset *d : details_)
        d->masterChanged(true);
}

void Dataset::remove()
{
    ensureOpen();
    // Deleting an unsaved insert row only withdraws it; a pending edit is discarded before a
    // stored row is deleted.
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    ensureCurrent();
    if (state_ == DatasetState::Edit)
        cancel();
    if (beforeDelete)
        beforeDelete(*this);
    const int si = storageIndexAt(pos_);
    const QVector<QVariant> original = decodeRow(si);
    QVector<TableInfo> tables = updatableTables();
    if (tables.isEmpty())
        throw DatabaseError(QStringLiteral("%1: the result cannot be updated").arg(name_));
    // A row of a join is deleted from its first table, or from the one named for updates.
    TableInfo t = tables.front();
    // updateTable_ picks which table of a join loses the row. Without it, the first table is used.
    if (!updateTable_.isEmpty())
        for (const TableInfo &c : tables)
            if (c.table.compare(updateTable_, Qt::CaseInsensitive) == 0)
                t = c;
    QVariantList params;
    const QString where = rowCondition(t, original, params);
    // Zero deleted rows means the row changed elsewhere. The list stays unchanged in that case.
    if (conn_->executeNative(QStringLiteral("DELETE FROM ") + quoteIdent(t.table) + QStringLiteral(" WHERE ") + where,
                             params)
        == 0)
        throw DatabaseError(QStringLiteral(
            "Row cannot be located for deletion. Some values may have been changed since it was last read."));
    const int at = pos_;
    rows_.erase(rows_.begin() + si);
    if (filtered_ && filterExpr_) {
        visible_.erase(visible_.begin() + at);
        for (int &v : visible_)
            if (v > si)
                --v;
    }
    for (Observer *o : views())
        o->rowRemoved(*this, at);
    if (afterDelete)
        afterDelete(*this);
    // The row now at the same position becomes current, or the new last row.
    setPosition(std::min(at, recordCount() - 1));
}

void Dataset::removeAll()
{
    ensureOpen();
    if (isEditing())
        cancel();
    const QVector<TableInfo> tables = isEmpty() ? QVector<TableInfo>() : updatableTables();
    TableInfo t = tables.isEmpty() ? TableInfo() : tables.front();
    if (!updateTable_.isEmpty())
        for (const TableInfo &c : tables)
            if (c.table.compare(updateTable_, Qt::CaseInsensitive) == 0)
                t = c;
    // Row events, or rows found by all their values: one at a time, the long way.
    if (beforeDelete || afterDelete || t.keyField < 0) {
        const int n = recordCount();
        if (n > 0)
            first();
        for (int i = 0; i < n; ++i)
            remove();
        return;
    }
    // One cached DELETE by key, run once per row.
    Statement stmt = conn_->prepareCached(QStringLiteral("DELETE FROM ") + quoteIdent(t.table)
                                          + QStringLiteral(" WHERE ") + quoteIdent(t.keyColumn) + QStringLiteral("=?"));
    const int n = recordCount();
    std::vector<int> gone; // storage indices, in the order deleted
    gone.reserve(size_t(n));
    // Takes the deleted rows out of the list and tells the views once.
    auto dropDeleted = [&] {
        if (gone.empty())
            return;
        std::vector<int> sorted = gone;
        std::sort(sorted.begin(), sorted.end());
        std::vector<quint32> kept;
        kept.reserve(rows_.size() - sorted.size());
        std::vector<int> newIndex(rows_.size(), -1);
        for (size_t i = 0, g = 0; i < rows_.size(); ++i) {
            if (g < sorted.size() && sorted[g] == int(i)) {
                ++g;
                continue;
            }
            newIndex[i] = int(kept.size());
            kept.push_back(rows_[i]);
        }
        rows_.swap(kept);
        if (filtered_ && filterExpr_) {
            std::vector<int> visible;
            for (int v : visible_)
                if (newIndex[size_t(v)] >= 0)
                    visible.push_back(newIndex[size_t(v)]);
            visible_.swap(visible);
        }
        notifyReset();
        setPosition(0);
        bof_ = true;
        eof_ = recordCount() == 0;
    };
    try {
        for (int p = 0; p < n; ++p) {
            const int si = storageIndexAt(p);
            stmt.bindUnchecked(1, storageValue(storedValue(si, t.keyField)));
            const bool done = stmt.tryRun();
            conn_->noteWrite();
            if (!done)
                conn_->raise();
            // A key that deleted nothing stops the run; the rows already deleted are taken out by
            // dropDeleted.
            if (conn_->changes() == 0)
                throw DatabaseError(QStringLiteral("Row cannot be located for deletion. Some values may have been "
                                                   "changed since it was last read."));
            gone.push_back(si);
        }
    } catch (...) {
        dropDeleted();
        throw;
    }
    dropDeleted();
}

// ---------------------------------------------------------------------------
// Filter

void Dataset::setFilter(const QString &expr)
{
    // An unchanged text does nothing. Parsing happens before any state changes, so a bad filter
    // leaves everything as it was.
    if (expr == filterText_)
        return;
    std::unique_ptr<FilterExpression> parsed;
    if (isOpen() && !expr.trimmed().isEmpty())
        parsed = std::make_unique<FilterExpression>(expr, fields_); // throws before anything changes
    if (isOpen())
        checkBrowseMode();
    // Blank text clears the filter. A closed dataset parses its filter at the next open().
    filterText_ = expr.trimmed().isEmpty() ? QString() : expr;
    filterExpr_ = std::move(parsed);
    if (isOpen() && filtered_)
        applyFilterChange();
}

void Dataset::setFiltered(bool on)
{
    // Turning filtering on or off re-filters an open dataset and moves it to its first row.
    if (on == filtered_)
        return;
    if (isOpen())
        checkBrowseMode();
    filtered_ = on;
    if (isOpen())
        applyFilterChange();
}

void Dataset::applyFilterChange()
{
    // Filtering resets the views and goes to the first row, with details following.
    rebuildVisible();
    notifyReset();
    setPosition(recordCount() > 0 ? 0 : -1, false);
    bof_ = true;
    eof_ = recordCount() == 0;
    scrolled();
}

// ---------------------------------------------------------------------------

void Dataset::compactIfWasteful()
{
    // Edits append a new copy of the row; rewrite the store once the garbage dominates.
    if (store_.size() < (1 << 16) || store_.size() < size_t(liveBytes_) * 3)
        return;
    // Rewrites the store once it is at least 65536 bytes and three times the live size. After an
    // open of 30000 bytes, edits that grow it to 90000 trigger a rewrite. Each row's cells are
    // copied in row order.
    Bytes fresh;
    fresh.reserve(store_.size() / 2);
    for (quint32 &off : rows_) {
        const char *p = store_.data() + off;
        const char *start = p;
        for (int i = 0; i < fields_.size(); ++i)
            skipCell(p);
        off = quint32(fresh.size());
        fresh.append(start, size_t(p - start));
    }
    store_.swap(fresh);
    liveBytes_ = quint64(store_.size());
}

void Dataset::disableControls()
{
    // Calls nest: views hear again only after as many enables as disables.
    ++controlsDisabled_;
}

void Dataset::enableControls()
{
    // Views are reset once at the end, and only if something was kept from them.
    if (controlsDisabled_ == 0 || --controlsDisabled_ > 0 || !viewsStale_)
        return;
    viewsStale_ = false;
    for (Observer *o : observers_)
        o->datasetReset(*this);
    for (Observer *o : observers_)
        o->currentChanged(*this, pos_);
}

const std::vector<Dataset::Observer *> &Dataset::views()
{
    // While controls are disabled, views() gives an empty list and records that observers missed a
    // notice.
    static const std::vector<Observer *> none;
    if (controlsDisabled_ == 0)
        return observers_;
    viewsStale_ = viewsStale_ || !observers_.empty();
    return none;
}

void Dataset::addObserver(Observer *o)
{
    // An observer added twice is kept once.
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end())
        observers_.push_back(o);
}

void Dataset::removeObserver(Observer *o)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void Dataset::notifyReset()
{
    // Each reset records the store's size as live, the base compactIfWasteful compares against.
    liveBytes_ = quint64(store_.size());
    for (Observer *o : views())
        o->datasetReset(*this);
}

void Dataset::notifyUpdateData()
{
    // Reaches every observer even while controls are disabled, so pending cell edits are never
    // lost.
    if (!isOpen())
        return;
    // A copy: writing a value notifies observers, which must not disturb this walk.
    const std::vector<Observer *> observers = observers_;
    for (Observer *o : observers)
        o->updateData(*this);
}

void Dataset::notifyState()
{
    for (Observer *o : views())
        o->stateChanged(*this);
}

qint64 Dataset::storageBytes() const
{
    // Counts capacity, not size, of the store, rows_ and visible_.
    return qint64(store_.capacity()) + qint64(rows_.capacity() * sizeof(quint32))
           + qint64(visible_.capacity() * sizeof(int));
}
