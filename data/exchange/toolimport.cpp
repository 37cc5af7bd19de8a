/*
 * Plans and applies imports of file rows into a SQLite library table, and reads that table back
 * for export. describeTable reads the table's columns, numeric affinity and key. planImport builds
 * normalised keys for the library rows, then decides for each file row whether it is added,
 * updated, unchanged or refused. applyImport writes only the added and updated rows of such a
 * plan, inside one transaction. The export functions share one prepared query, and the small
 * lookups map library names, ini values and grid titles.
 */
#include "data/exchange/toolimport.h"

#include "data/connection.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace ToolExchange {

namespace {

// Keys compare in a normal form: a numeric column whose text parses becomes numberText of the
// parsed value, and anything else becomes trimmed lower-case text, so " AB " and "ab" give the
// same key.
QString keyText(const QString &text, bool numeric)
{
    if (numeric)
        if (const auto n = parseNumber(text))
            return numberText(*n);
    return text.trimmed().toLower();
}

// ASCII characters are appended byte by byte; at the first character at or above 0x80, the whole
// rest of the string is converted to UTF-8 in one go, so surrogate pairs after that point stay
// together.
void appendUtf8(std::string &out, const QString &text)
{
    const qsizetype n = text.size();
    const QChar *c = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i].unicode() >= 0x80) {
            out += QStringView(c + i, n - i).toUtf8().toStdString();
            return;
        }
        out += char(c[i].unicode());
    }
}

// Numeric columns compare the parsed stored text with the incoming double within a relative
// tolerance of 1e-9 × max(1, |b|), e.g. 2.5e-7 for 250 and 1e-9 for 0.5; stored text that does not
// parse counts as different, and other columns compare as exact, case-sensitive text.
bool sameValue(const QVariant &stored, const QVariant &incoming, bool numeric)
{
    if (numeric) {
        const auto a = parseNumber(stored.toString());
        const double b = incoming.toDouble();
        return a && std::fabs(*a - b) <= 1e-9 * qMax(1.0, std::fabs(b));
    }
    return stored.toString() == incoming.toString();
}

} // namespace

// Case-insensitive, through spelling.
bool LibraryTable::hasColumn(const QString &column) const
{
    return !spelling(column).isEmpty();
}

// Returns the first column, in table order, that matches without regard to case.
QString LibraryTable::spelling(const QString &column) const
{
    for (const QString &c : columns)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

LibraryTable describeTable(SqlConnection &library, const QString &table)
{
    LibraryTable t;
    Statement info = library.prepareFresh(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(table)),
                                          QStringLiteral("table %1").arg(table));
    while (info.next()) {
        const QString name = info.columnText(1);
        const QString type = info.columnText(2).toUpper();
        t.columns << name;
        // SQLite's affinity rules: INT gives integer, REAL/FLOA/DOUB real.
        const bool numeric = type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL"))
                             || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB"))
                             || type.contains(QLatin1String("NUMERIC")) || type.contains(QLatin1String("DECIMAL"));
        // Stored under the upper-case name, which isNumeric also upper-cases; a BOOL type is never
        // numeric, even when it also contains INT.
        t.numeric.insert(name.toUpper(), numeric && !type.contains(QLatin1String("BOOL")));
        // The first primary key column becomes the key.
        if (info.columnInt(5) > 0 && t.key.isEmpty())
            t.key = name;
    }
    if (t.columns.isEmpty())
        throw VerodanError{QStringLiteral("The library database has no table \"%1\"").arg(table)};
    t.table = table;
    // With no primary key, the first column serves as the key.
    if (t.key.isEmpty())
        t.key = t.columns.first();
    return t;
}

std::optional<MatchKey> matchKeyFromName(const QString &name)
{
    // The name is trimmed and lower-cased, so " Vendor " also matches; an unknown name gives
    // nullopt.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("number"))
        return MatchKey::Number;
    if (n == QLatin1String("vendor"))
        return MatchKey::VendorProduct;
    if (n == QLatin1String("description"))
        return MatchKey::Description;
    return std::nullopt;
}

QString matchKeyName(MatchKey key)
{
    switch (key) {
    case MatchKey::Number: return QStringLiteral("number");
    case MatchKey::VendorProduct: return QStringLiteral("vendor");
    case MatchKey::Description: return QStringLiteral("description");
    }
    // Reached only for a value outside the enum.
    return {};
}

QStringList keyColumns(const LibraryTable &table, MatchKey key)
{
    QStringList wanted;
    switch (key) {
    // Prefers the Number column; otherwise takes the first column ending in "_NO" other than the
    // product id; otherwise falls back to Number, which then fails the spelling check below and
    // throws.
    case MatchKey::Number: {
        // The tool number, or the number column other kinds have (T_FIXTURE_NO, T_GAGE_NO).
        if (table.hasColumn(Column::Number)) {
            wanted << Column::Number;
        } else {
            for (const QString &c : table.columns)
                if (c.endsWith(QLatin1String("_NO"), Qt::CaseInsensitive)
                    && c.compare(Column::ProductId, Qt::CaseInsensitive) != 0) {
                    wanted << c;
                    break;
                }
            if (wanted.isEmpty())
                wanted << Column::Number;
        }
        break;
    }
    case MatchKey::VendorProduct: wanted << Column::Vendor << Column::ProductId; break;
    case MatchKey::Description: wanted << Column::Description; break;
    }
    // Each wanted column is replaced by the table's own spelling, so later indexOf lookups in
    // desc.columns find it.
    QStringList spelled;
    for (const QString &c : wanted) {
        const QString s = table.spelling(c);
        if (s.isEmpty())
            throw VerodanError{QStringLiteral("The library table \"%1\" has no column %2 for the key \"%3\"")
                                   .arg(table.table, c, matchKeyName(key))};
        spelled << s;
    }
    return spelled;
}

QString actionName(Action action)
{
    switch (action) {
    case Action::Added: return QStringLiteral("added");
    case Action::Updated: return QStringLiteral("updated");
    case Action::Unchanged: return QStringLiteral("unchanged");
    case Action::Refused: return QStringLiteral("refused");
    }
    return {};
}

int ImportPlan::count(Action action) const
{
    int n = 0;
    // The bool comparison adds 0 or 1.
    for (const PlannedRow &r : rows)
        n += r.action == action;
    return n;
}

QString ImportPlan::summary() const
{
    return QStringLiteral("%1 added, %2 updated, %3 unchanged, %4 refused")
        .arg(count(Action::Added))
        .arg(count(Action::Updated))
        .arg(count(Action::Unchanged))
        .arg(count(Action::Refused));
}

QStringList ImportPlan::details() const
{
    QStringList lines;
    for (const PlannedRow &r : rows) {
        // Added and unchanged rows show only the action, refused rows add their reason, and
        // updated rows add the changed columns.
        QString line = QStringLiteral("%1: %2").arg(r.where, actionName(r.action));
        if (r.action == Action::Refused)
            line += QStringLiteral(": ") + r.reason;
        else if (r.action == Action::Updated)
            line += QStringLiteral(" (%1)").arg(r.changed.join(QStringLiteral(", ")));
        lines << line;
    }
    return lines;
}

ImportPlan planImport(SqlConnection &library, const QString &table, const ReadResult &read, MatchKey key,
                      const QString &machine)
{
    // The key columns are in table spelling, and machineColumn stays empty when the table has no
    // t_machine column.
    const LibraryTable desc = describeTable(library, table);
    const QStringList keys = keyColumns(desc, key);
    const QString machineColumn = desc.spelling(QStringLiteral("t_machine"));
    ImportPlan plan;
    plan.table = table;
    plan.machine = machine;
    plan.notes = read.notes;
    // A machine filter needs the t_machine column, for both the select and the rows that are
    // added.
    if (!machine.isEmpty() && machineColumn.isEmpty())
        throw VerodanError{QStringLiteral("The library table \"%1\" has no column t_machine").arg(table)};

    // The library rows the file is compared with, keyed by their normalised key.
    QString select = QStringLiteral("select * from %1").arg(quoteIdent(table));
    if (!machine.isEmpty())
        select += QStringLiteral(" where %1 = ?").arg(quoteIdent(machineColumn));
    // The machine is bound as parameter 1, not spliced into the SQL.
    Statement rows = library.prepareFresh(select, QStringLiteral("table %1").arg(table));
    if (!machine.isEmpty())
        rows.bind(1, machine);
    // existing holds every selected library row as text, with an invalid QVariant for NULL; byKey
    // maps each normalised key to the indexes of all rows with that key, so a key shared by two
    // library rows is detected below.
    QVector<QVector<QVariant>> existing;
    QHash<QString, QVector<int>> byKey;
    QVector<int> keyIndexes;
    for (const QString &k : keys)
        keyIndexes << desc.columns.indexOf(k);
    // The position of the table key, whose value becomes the target of an update.
    const int keyIndex = desc.columns.indexOf(desc.key);
    while (rows.next()) {
        QVector<QVariant> values;
        values.reserve(desc.columns.size());
        for (int c = 0; c < desc.columns.size(); ++c)
            values << (rows.columnIsNull(c) ? QVariant() : QVariant(rows.columnText(c)));
        QStringList parts;
        for (int k = 0; k < keys.size(); ++k)
            parts << keyText(values[keyIndexes[k]].toString(), desc.isNumeric(keys[k]));
        // Key parts are joined with 0x1f, e.g. vendor "Abc" and product "X1" give "abc", 0x1f,
        // "x1", which is the same form built for file rows below.
        byKey[parts.join(QChar(0x1f))].append(existing.size());
        existing.append(std::move(values));
    }

    // File column names the table lacks, reported once in the notes.
    QSet<QString> missing;
    QHash<QString, QString> seen; // key -> where it first appeared in the file
    seen.reserve(read.rows.size());
    plan.rows.reserve(read.rows.size());
    // A file names the same few columns on every row: each name is looked up once.
    struct Resolved {
        QString column; // "" when the table lacks it or it is not written
        bool numeric = false;
        int key = -1; // position among the key columns
    };
    QHash<QString, Resolved> resolved;
    const auto resolve = [&](const QString &name) -> const Resolved & {
        auto it = resolved.find(name);
        if (it == resolved.end()) {
            Resolved r;
            const QString column = desc.spelling(name);
            if (column.isEmpty())
                missing.insert(name);
            else if (column != desc.key && (machine.isEmpty() || column != machineColumn))
                r.column = column;
            r.numeric = !r.column.isEmpty() && desc.isNumeric(column);
            // The position among the key columns, or -1 when the column is not part of the key.
            r.key = int(keys.indexOf(column));
            // Each distinct name is resolved once, and the result is kept for the rest of the
            // file.
            it = resolved.insert(name, r);
        }
        return *it;
    };
    // Caches, for each position, the name seen there last and a copy of its resolution.
    QVector<QPair<QString, Resolved>> byPosition;
    QVector<bool> keyNumeric;
    for (const QString &k : keys)
        keyNumeric << desc.isNumeric(k);
    for (const SourceRow &source : read.rows) {
        PlannedRow row;
        row.where = source.where;
        // A row the reader could not parse keeps the default Refused action, with the reader's
        // error as its reason.
        if (!source.error.isEmpty()) {
            row.reason = source.error;
            plan.rows.append(row);
            continue;
        }
        QVector<QPair<QString, QVariant>> values;
        values.reserve(source.values.size() + 1);
        // Indexed by key position; it stays empty for a key column the row leaves blank.
        QStringList texts(keys.size()); // the key columns' texts
        for (qsizetype i = 0; i < source.values.size(); ++i) {
            const auto &v = source.values[i];
            // Rows name their columns in the same order: the previous row's answer is checked first.
            if (i >= byPosition.size())
                byPosition.resize(i + 1);
            // A null name means the slot is new; any name that differs from the previous row's is
            // resolved again.
            if (byPosition[i].first.isNull() || byPosition[i].first != v.first)
                byPosition[i] = {v.first, resolve(v.first)};
            const Resolved &r = byPosition[i].second;
            if (r.column.isEmpty())
                continue;
            const QString &column = r.column;
            const QStringView trimmed = QStringView(v.second).trimmed();
            // Blank values are neither written nor used as keys, so the library's value stays as
            // it is.
            if (trimmed.isEmpty())
                continue;
            // The raw trimmed text is kept here and normalised later by keyText.
            if (r.key >= 0)
                texts[r.key] = trimmed.toString();
            if (r.numeric) {
                // The read's decimal comma setting applies; the first value that does not parse
                // refuses the whole row, and the loop stops there.
                const auto n = parseNumber(v.second, read.decimalComma);
                if (!n) {
                    row.reason = QStringLiteral("%1: \"%2\" is not a number").arg(column, trimmed.toString());
                    break;
                }
                // Stored as a double, which applyImport binds as a real rather than as text.
                values.append({column, *n});
            } else {
                values.append({column, v.second});
            }
        }
        if (row.reason.isEmpty()) {
            QString rowKey;
            for (int k = 0; k < keys.size(); ++k) {
                // Every key column needs a non-blank value, or the row is refused.
                if (texts[k].isEmpty()) {
                    row.reason = QStringLiteral("no value for the key %1").arg(keys[k]);
                    break;
                }
                if (k > 0)
                    rowKey += QChar(0x1f);
                rowKey += keyText(texts[k], keyNumeric[k]);
            }
            if (row.reason.isEmpty()) {
                // A key repeated in the file refuses the later row and names where the first one
                // appeared; the first occurrence is still planned.
                if (seen.contains(rowKey)) {
                    row.reason = QStringLiteral("the same key as %1").arg(seen.value(rowKey));
                } else {
                    // Recorded before the library lookup, so later duplicates refer to this row
                    // even when this row is itself refused as ambiguous.
                    seen.insert(rowKey, source.where);
                    const QVector<int> matches = byKey.value(rowKey);
                    if (matches.size() > 1) {
                        row.reason = QStringLiteral("the key matches %1 library rows").arg(matches.size());
                    } else if (matches.isEmpty()) {
                        // A new row writes only its non-blank columns, plus the machine when one
                        // is given, so it belongs to the filtered machine.
                        row.action = Action::Added;
                        if (!machine.isEmpty())
                            values.append({machineColumn, machine});
                        row.values = std::move(values);
                    } else {
                        // Exactly one library row matches: only the columns whose values differ
                        // from that row's go into values and changed, and the target is that row's
                        // key.
                        const QVector<QVariant> &stored = existing[matches.first()];
                        row.target = stored[keyIndex].toLongLong();
                        for (const auto &v : values) {
                            const int c = desc.columns.indexOf(v.first);
                            if (!sameValue(stored[c], v.second, desc.isNumeric(v.first))) {
                                row.values.append(v);
                                row.changed << v.first;
                            }
                        }
                        row.action = row.changed.isEmpty() ? Action::Unchanged : Action::Updated;
                    }
                }
            }
        }
        // Every refused row carries no values, so applyImport never writes it.
        if (!row.reason.isEmpty()) {
            row.action = Action::Refused;
            row.values.clear();
        }
        plan.rows.append(std::move(row));
    }
    if (!missing.isEmpty()) {
        // Sorted, so the note lists the names in a fixed order.
        QStringList names(missing.begin(), missing.end());
        names.sort();
        plan.notes << QStringLiteral("The library has no column for %1; those values are left out")
                          .arg(names.join(QStringLiteral(", ")));
    }
    return plan;
}

int applyImport(SqlConnection &library, const ImportPlan &plan, bool validRowsOnly)
{
    // Without validRowsOnly, a single refused row stops the whole import before anything is
    // written.
    if (plan.hasRefused() && !validRowsOnly)
        throw VerodanError{
            QStringLiteral("Nothing was imported: %1 rows are refused").arg(plan.count(Action::Refused))};
    const QString table = quoteIdent(plan.table);
    // Read again for the key column's spelling, which the update's where clause uses.
    const LibraryTable desc = describeTable(library, plan.table);
    int written = 0;
    // One transaction: the import is one change. The undo step and the change
    // history entry of the import hook in here, around the plan's writes, when they come.
    Transaction transaction(library);
    // Rows that write the same columns the same way share one prepared statement.
    Statement statement;
    std::string texts;
    std::vector<size_t> ends;
    Action statementAction = Action::Refused;
    QStringList statementColumns;
    for (const PlannedRow &row : plan.rows) {
        // Refused and unchanged rows are skipped, and so is any row with nothing to write.
        if (row.values.isEmpty() || (row.action != Action::Added && row.action != Action::Updated))
            continue;
        // A statement is reused only for the same action with the same columns in the same order;
        // e.g. two updates of T_DIAMETER and T_LENGTH share "update ... set T_DIAMETER =
        // ?,T_LENGTH = ? where key = ?".
        bool same = row.action == statementAction && statementColumns.size() == row.values.size();
        for (int i = 0; same && i < row.values.size(); ++i)
            same = statementColumns[i] == row.values[i].first;
        if (!same) {
            QStringList names, marks;
            statementColumns.clear();
            for (const auto &v : row.values) {
                statementColumns << v.first;
                names << quoteIdent(v.first);
                marks << (row.action == Action::Added ? QStringLiteral("?")
                                                      : quoteIdent(v.first) + QStringLiteral(" = ?"));
            }
            const QString sql = row.action == Action::Added
                                    ? QStringLiteral("insert into %1 (%2) values (%3)")
                                          .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                    : QStringLiteral("update %1 set %2 where %3 = ?")
                                          .arg(table, marks.join(QLatin1Char(',')), quoteIdent(desc.key));
            // The previous statement is released before the next one is prepared.
            statement = Statement();
            statement = library.prepareCached(sql, QStringLiteral("table %1").arg(plan.table));
            statementAction = row.action;
        }
        // Texts go to SQLite as UTF-8 from one buffer reused row after row, numbers as they are.
        texts.clear();
        ends.clear();
        // An invalid variant, a null variant and a null QString all bind as SQL NULL.
        const auto isNull = [](const QVariant &v) {
            return !v.isValid() || v.isNull()
                   || (v.typeId() == QMetaType::QString && static_cast<const QString *>(v.constData())->isNull());
        };
        // All texts are appended before any of them is bound, so the buffer does not grow, and its
        // data pointer does not move, after bindStatic has been handed that pointer; e.g. "ab",
        // 3.5, "cde" give texts "abcde" and ends {2, 5}.
        for (const auto &v : row.values) {
            if (v.second.typeId() == QMetaType::Double || isNull(v.second))
                continue;
            if (v.second.typeId() == QMetaType::QString)
                appendUtf8(texts, *static_cast<const QString *>(v.second.constData()));
            else
                appendUtf8(texts, v.second.toString());
            ends.push_back(texts.size());
        }
        // Parameters follow the order of row.values, the same order the SQL was built in; t walks
        // ends only for text values, and from is where the current text starts.
        int p = 1;
        size_t t = 0, from = 0;
        for (const auto &v : row.values) {
            if (v.second.typeId() == QMetaType::Double) {
                statement.bind(p++, v.second.toDouble());
            } else if (isNull(v.second)) {
                statement.bindNull(p++);
            } else {
                statement.bindStatic(p++, texts.data() + from, int(ends[t] - from));
                from = ends[t++];
            }
        }
        // The where parameter of an update comes after its set values, at p = values + 1.
        if (row.action == Action::Updated)
            statement.bind(p, row.target);
        statement.run();
        ++written;
    }
    transaction.commit();
    // Called only after the commit has succeeded.
    library.noteWrite();
    // Counts executed statements, not skipped or refused rows.
    return written;
}

namespace {

// The export's columns, titles and statement, shared by both ways of reading.
struct ExportQuery {
    ExportRows head; // columns and titles, no rows
    // Parallel to head.columns: whether each exported column is numeric.
    QVector<bool> numeric;
    sqlite3_stmt *stmt = nullptr; // read value by value through the C interface
    Statement rows;               // owns stmt
};

ExportQuery exportQuery(SqlConnection &library, const QString &table, const QString &machine,
                        const QVector<QPair<QString, QString>> &columns)
{
    const LibraryTable desc = describeTable(library, table);
    ExportQuery q;
    ExportRows &out = q.head;
    // With no column list, every column but the key is exported under its own name; listed names
    // the table lacks are dropped, and an empty title falls back to the column name.
    if (columns.isEmpty()) {
        for (const QString &c : desc.columns)
            if (c != desc.key) {
                out.columns << c;
                out.titles << c;
            }
    } else {
        for (const auto &c : columns) {
            const QString s = desc.spelling(c.first);
            if (s.isEmpty())
                continue;
            out.columns << s;
            out.titles << (c.second.isEmpty() ? s : c.second);
        }
    }
    QStringList quoted;
    for (const QString &c : out.columns)
        quoted << quoteIdent(c);
    const QString machineColumn = desc.spelling(QStringLiteral("t_machine"));
    QString sql = QStringLiteral("select %1 from %2").arg(quoted.join(QLatin1Char(',')), quoteIdent(table));
    if (!machine.isEmpty()) {
        if (machineColumn.isEmpty())
            throw VerodanError{QStringLiteral("The library table \"%1\" has no column t_machine").arg(table)};
        sql += QStringLiteral(" where %1 = ?").arg(quoteIdent(machineColumn));
    }
    // Rows come in key order.
    sql += QStringLiteral(" order by %1").arg(quoteIdent(desc.key));
    const QByteArray utf8 = sql.toUtf8();
    // Prepared through the C interface so the export can read each value's UTF-8 bytes directly;
    // on failure the statement is finalized, which sqlite3_finalize allows for a null pointer, and
    // SQLite's message is thrown.
    if (sqlite3_prepare_v2(library.handle(), utf8.constData(), int(utf8.size()), &q.stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(q.stmt);
        throw DatabaseError{QStringLiteral("%1: table %2: %3")
                                .arg(library.fileName(), table, QString::fromUtf8(sqlite3_errmsg(library.handle())))};
    }
    // From here the Statement owns stmt, so the raw pointer must not be finalized elsewhere.
    q.rows = Statement(q.stmt, QStringLiteral("%1: table %2").arg(library.fileName(), table));
    if (!machine.isEmpty())
        q.rows.bind(1, machine);
    for (const QString &c : out.columns)
        q.numeric << desc.isNumeric(c);
    return q;
}

// SQLite spells a whole real "50.0"; files show it as 50.
qsizetype numericLength(const char *text, qsizetype n)
{
    // Only a trailing ".0" is dropped: "50.0" gives "50" and "100" stays "100", while "2.50" and
    // "2.5" stay as they are.
    return n >= 2 && text[n - 2] == '.' && text[n - 1] == '0' ? n - 2 : n;
}

} // namespace

ExportRows readLibraryRows(SqlConnection &library, const QString &table, const QString &machine,
                           const QVector<QPair<QString, QString>> &columns)
{
    ExportQuery q = exportQuery(library, table, machine, columns);
    ExportRows out = std::move(q.head);
    sqlite3_stmt *stmt = q.stmt;
    const int count = int(out.columns.size());
    while (q.rows.next()) {
        QStringList values;
        values.reserve(count);
        for (int c = 0; c < count; ++c) {
            // NULL becomes a null QString, while an empty text becomes an empty one.
            if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                values << QString();
                continue;
            }
            // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count refers
            // to the UTF-8 form.
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            qsizetype n = sqlite3_column_bytes(stmt, c);
            if (q.numeric[c])
                n = numericLength(text, n);
            values << QString::fromUtf8(text, n);
        }
        out.rows.append(std::move(values));
    }
    return out;
}

QByteArray exportCsv(SqlConnection &library, const QString &table, const QString &machine,
                     const QVector<QPair<QString, QString>> &columns, int *rowCount)
{
    ExportQuery q = exportQuery(library, table, machine, columns);
    // The header through the one writer, then every value's bytes as SQLite holds them.
    const QByteArray header = writeCsv(q.head);
    std::string out(header.constData(), size_t(header.size()));
    sqlite3_stmt *stmt = q.stmt;
    const int count = int(q.head.columns.size());
    int rows = 0;
    while (q.rows.next()) {
        ++rows;
        for (int c = 0; c < count; ++c) {
            if (c > 0)
                out += ',';
            // NULL reads as no text at all.
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            // sqlite3_column_text returns a null pointer for NULL, so a NULL value becomes an
            // empty field.
            if (!text)
                continue;
            size_t n = size_t(sqlite3_column_bytes(stmt, c));
            if (q.numeric[c])
                n = size_t(numericLength(text, qsizetype(n)));
            const std::string_view value(text, n);
            // A value containing a comma, a quote, CR or LF is wrapped in quotes, with its quotes
            // doubled: 5" becomes "5""".
            if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
                out += value;
                continue;
            }
            out += '"';
            for (char ch : value) {
                if (ch == '"')
                    out += '"';
                out += ch;
            }
            out += '"';
        }
        // Each row ends with CRLF.
        out += "\r\n";
    }
    // rowCount is optional, and only the data rows are counted, not the header.
    if (rowCount)
        *rowCount = rows;
    return QByteArray(out.data(), qsizetype(out.size()));
}

std::optional<LibraryName> libraryByName(const QString &name)
{
    // Only Process, Control and Inspection have a tableKey; the others keep their default table.
    static const QVector<LibraryName> libraries = {
        {QStringLiteral("Tools"), QStringLiteral("librarytools"), {}, QStringLiteral("ToolLibraryGrid")},
        {QStringLiteral("Fixtures"), QStringLiteral("libraryfixtures"), {}, QStringLiteral("FixtureLibraryGrid")},
        {QStringLiteral("Gages"), QStringLiteral("librarygages"), {}, QStringLiteral("GageLibraryGrid")},
        {QStringLiteral("Process"), QStringLiteral("libraryprocess"), QStringLiteral("Tab1Table"),
         QStringLiteral("ProcessLibraryGrid")},
        {QStringLiteral("Control"), QStringLiteral("librarycontrol"), QStringLiteral("Tab2Table"),
         QStringLiteral("ControlLibraryGrid")},
        {QStringLiteral("Inspection"), QStringLiteral("libraryinspection"), QStringLiteral("Tab3Table"),
         QStringLiteral("InspectionLibraryGrid")},
        {QStringLiteral("Setup"), QStringLiteral("librarysetup"), {}, QStringLiteral("SetupLibraryGrid")},
    };
    // Matching trims the name and ignores case.
    for (const LibraryName &l : libraries)
        if (l.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return l;
    return std::nullopt;
}

QStringList libraryNames()
{
    // Same names and order as the list in libraryByName.
    return {QStringLiteral("Tools"),   QStringLiteral("Fixtures"),   QStringLiteral("Gages"), QStringLiteral("Process"),
            QStringLiteral("Control"), QStringLiteral("Inspection"), QStringLiteral("Setup")};
}

std::optional<QString> iniValue(const QString &iniFile, const QString &key)
{
    QFile file(iniFile);
    // A file that cannot be opened, or is larger than 4 MiB, gives nothing.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
        return std::nullopt;
    bool inSection = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        // Trimming also drops the CR of CRLF line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any section header resets the flag, so only keys under [Tarnel], in any case, count.
            inSection = line.compare(QLatin1String("[Tarnel]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // The first matching key wins; eq > 0 skips lines that start with "=". The value keeps any
        // spaces right after "=", so "Key = x" gives " x".
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return std::nullopt;
}

QVector<QPair<QString, QString>> gridTitles(SqlConnection &settings, const QString &layoutTable)
{
    QVector<QPair<QString, QString>> titles;
    Statement rows = settings.prepareFresh(
        QStringLiteral("select field, heading, show from %1 order by \"order\"").arg(quoteIdent(layoutTable)),
        QStringLiteral("table %1").arg(layoutTable));
    while (rows.next()) {
        const QString field = rows.columnText(0).trimmed(), heading = rows.columnText(1);
        // Kept only when the row has a field and a heading and its show flag is nonzero.
        if (!field.isEmpty() && !heading.isEmpty() && rows.columnInt(2) != 0)
            titles.append({field, heading});
    }
    return titles;
}

} // namespace ToolExchange
