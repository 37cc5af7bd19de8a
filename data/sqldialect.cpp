/*
 * Turns statements of an older SQL dialect into SQLite text with one left-to-right scan, and
 * supplies the dialect's functions as SQLite user functions. translateSql copies single-quoted
 * strings, bracketed names and line comments through unchanged and rewrites everything else piece
 * by piece into out, carrying two bits of state across words: whether the previous word opened a
 * SELECT and any TOP count seen, which becomes a trailing LIMIT. LEFT and RIGHT used as calls are
 * renamed DIALECT_LEFT and DIALECT_RIGHT, the names registerDialectFunctions binds to fnLeft and
 * fnRight, so both halves must keep those names in step. The registered functions move values
 * between SQLite and QString through argText and resultText, as UTF-8 both ways.
 */
#include "data/sqldialect.h"
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <sqlite3.h>

namespace {

// A word starts only with a letter or underscore; digits fall to the character-by-character copy,
// so a number such as 12 never begins a word.
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
// A dollar sign may appear inside a word but never start one.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Reads a #...# date literal of the old dialect: #m/d/yyyy#, #yyyy-mm-dd#, optional time.
bool parseDateLiteral(const QString &body, QString &out)
{
    // The formats are tried in order and the first that parses wins, so month-first slash forms
    // take precedence; an empty or unparsable body returns false and the caller copies the #
    // through as it stands.
    const QString t = body.trimmed();
    static const char *const formats[] = {"M/d/yyyy h:mm:ss", "M/d/yyyy h:mm", "M/d/yyyy", "yyyy-MM-dd hh:mm:ss",
                                          "yyyy-MM-dd hh:mm", "yyyy-MM-dd",    "yyyy/M/d", "M/d/yyyy h:mm:ss AP",
                                          "M/d/yyyy h:mm AP"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid()) {
            // Date-only formats yield midnight, so the output always has the full yyyy-MM-dd
            // hh:mm:ss shape that fnFormat reads back.
            out = dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            return true;
        }
    }
    return false;
}

} // namespace

// Each branch appends its piece to out and moves i past what it consumed; only a word or a
// non-space character changes lastWordSelect, so spaces between SELECT and TOP leave it set.
QString translateSql(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    const int n = int(sql.size());
    int i = 0;
    QString topLimit;            // "TOP n" found after select
    bool lastWordSelect = false; // previous word was SELECT (or DISTINCT after it)
    while (i < n) {
        const QChar c = sql[i];
        // The scan stops at the first quote that is not doubled; doubled quotes stay in the copy,
        // so 'it''s' passes through verbatim, and an unclosed string is copied to the end.
        if (c == QLatin1Char('\'')) { // string literal, '' escapes
            int j = i + 1;
            while (j < n) {
                if (sql[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && sql[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            lastWordSelect = false;
            continue;
        }
        // SQLite would read a double-quoted token as a name, so the body is rebuilt as a
        // single-quoted string: doubled double quotes collapse to one and single quotes are
        // doubled, so "it's" becomes 'it''s'.
        if (c == QLatin1Char('"')) { // the old dialect's double-quoted strings
            int j = i + 1;
            QString body;
            while (j < n) {
                if (sql[j] == QLatin1Char('"')) {
                    if (j + 1 < n && sql[j + 1] == QLatin1Char('"')) {
                        body += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    break;
                }
                body += sql[j];
                ++j;
            }
            body.replace(QLatin1Char('\''), QStringLiteral("''"));
            out += QLatin1Char('\'') + body + QLatin1Char('\'');
            i = j + 1;
            lastWordSelect = false;
            continue;
        }
        // Without a closing bracket the rest of the statement is copied as it is.
        if (c == QLatin1Char('[')) { // bracketed name, kept as SQLite reads it
            const int j = int(sql.indexOf(QLatin1Char(']'), i + 1));
            const int end = j < 0 ? n - 1 : j;
            out += sql.mid(i, end - i + 1);
            i = end + 1;
            lastWordSelect = false;
            continue;
        }
        // The comment is copied up to, not including, its newline, which the default path then
        // copies; lastWordSelect is left as it was.
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        // Only a # that has a closing # and a body parseDateLiteral accepts becomes a quoted date;
        // any other # falls through to the plain copy below.
        if (c == QLatin1Char('#')) {
            const int j = int(sql.indexOf(QLatin1Char('#'), i + 1));
            QString date;
            if (j > i && parseDateLiteral(sql.mid(i + 1, j - i - 1), date)) {
                out += QLatin1Char('\'') + date + QLatin1Char('\'');
                i = j + 1;
                continue;
            }
        }
        // Every & outside quotes, brackets and comments becomes SQLite's concatenation operator.
        if (c == QLatin1Char('&')) {
            out += QStringLiteral("||");
            ++i;
            continue;
        }
        // Matched case-insensitively over exactly ten characters, so @@identity is replaced too.
        if (c == QLatin1Char('@') && sql.mid(i, 10).compare(QLatin1String("@@IDENTITY"), Qt::CaseInsensitive) == 0) {
            out += QStringLiteral("last_insert_rowid()");
            i += 10;
            continue;
        }
        if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            const QString word = sql.mid(i, j - i);
            const QString upper = word.toUpper();
            // A word directly after a dot or before a dot is a qualified name: keep it.
            const bool qualified = (i > 0 && sql[i - 1] == QLatin1Char('.')) || (j < n && sql[j] == QLatin1Char('.'));
            // A qualified word such as t.Yes is a column name, so it stays a word instead of
            // becoming 1 or 0.
            if (!qualified && (upper == QLatin1String("TRUE") || upper == QLatin1String("YES"))) {
                out += QLatin1Char('1');
            } else if (!qualified && (upper == QLatin1String("FALSE") || upper == QLatin1String("NO"))) {
                out += QLatin1Char('0');
            } else if (lastWordSelect && upper == QLatin1String("TOP")) {
                int k = j;
                while (k < n && sql[k].isSpace())
                    ++k;
                int m = k;
                while (m < n && sql[m].isDigit())
                    ++m;
                if (m > k) {
                    topLimit = sql.mid(k, m - k);
                    while (m < n && sql[m].isSpace())
                        ++m;
                    i = m;
                    lastWordSelect = false;
                    continue;
                }
                out += word;
            } else if (!qualified && (upper == QLatin1String("LEFT") || upper == QLatin1String("RIGHT"))) {
                // SQLite reads LEFT/RIGHT as join words; as functions they get their own names.
                int k = j;
                while (k < n && sql[k].isSpace())
                    ++k;
                // LEFT JOIN keeps its word, while Left (x, 3) becomes DIALECT_LEFT (x, 3), always
                // in upper case.
                out += (k < n && sql[k] == QLatin1Char('(')) ? QStringLiteral("DIALECT_") + upper : word;
            } else {
                out += word;
            }
            // Any word other than SELECT, or DISTINCT/DISTINCTROW right after it, ends the chance
            // for a TOP.
            lastWordSelect =
                upper == QLatin1String("SELECT")
                || (lastWordSelect && (upper == QLatin1String("DISTINCT") || upper == QLatin1String("DISTINCTROW")));
            // The word just appended is cut off again and replaced, so DISTINCTROW in any letter
            // case reaches SQLite as DISTINCT.
            if (upper == QLatin1String("DISTINCTROW")) {
                out.chop(word.size());
                out += QStringLiteral("DISTINCT");
            }
            i = j;
            continue;
        }
        if (!c.isSpace())
            lastWordSelect = false;
        out += c;
        ++i;
    }
    // LIMIT has to be the last clause, so surrounding spaces and trailing semicolons are removed
    // before it is appended; when TOP appeared more than once the last count is the one used.
    if (!topLimit.isEmpty()) {
        QString trimmed = out.trimmed();
        while (trimmed.endsWith(QLatin1Char(';')))
            trimmed.chop(1);
        out = trimmed + QStringLiteral(" LIMIT ") + topLimit;
    }
    return out;
}

// ---- dialect functions ----
namespace {

QString argText(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    // The byte count is passed so text containing NUL characters is read whole; a NULL value gives
    // a null QString.
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because b is destroyed when this
    // returns.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// The text functions below use this to return NULL whenever any argument is NULL.
bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

void fnUcase(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, argText(argv[0]).toUpper());
}
void fnLcase(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, argText(argv[0]).toLower());
}
void fnIif(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // NULL counts as false and the condition is read as a number, so 0 and non-numeric text are
    // false while 0.5 is true; the chosen argument is returned with its own type.
    const bool cond = sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_double(argv[0]) != 0.0;
    sqlite3_result_value(ctx, cond ? argv[1] : argv[2]);
}
// Registered for one and two arguments: with one, a NULL becomes 0; with two, the second argument
// replaces it.
void fnNz(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_int(ctx, 0);
}
void fnLeft(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A negative count is raised to 0 and yields empty text; a count past the end returns the
    // whole text.
    resultText(ctx, argText(argv[0]).left(qMax(0, sqlite3_value_int(argv[1]))));
}
void fnRight(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, argText(argv[0]).right(qMax(0, sqlite3_value_int(argv[1]))));
}
void fnMid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The start is 1-based and raised to at least 1, so MID('hello', 2, 3) takes mid(1, 3) and
    // gives ell; a start past the end gives empty text.
    const int start = qMax(1, sqlite3_value_int(argv[1]));
    const QString s = argText(argv[0]);
    resultText(ctx, argc > 2 ? s.mid(start - 1, qMax(0, sqlite3_value_int(argv[2]))) : s.mid(start - 1));
}
void fnLen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The length is counted in UTF-16 units of QString, so a character outside the Basic
    // Multilingual Plane counts as 2.
    sqlite3_result_int(ctx, int(argText(argv[0]).size()));
}
// VAL reads the leading number of a text, 0 when there is none.
void fnVal(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Unlike the other functions, a NULL argument gives 0 here rather than NULL.
    if (anyNull(argc, argv)) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const QString s = argText(argv[0]).trimmed();
    // An optional sign, then digits with an optional fraction and exponent, or a fraction starting
    // at the dot; VAL(' 12.5abc') gives 12.5, and the result is always a double.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*([eE][+-]?\\d+)?|\\.\\d+)"));
    const auto m = re.match(s);
    sqlite3_result_double(ctx, m.hasMatch() ? m.captured(0).toDouble() : 0.0);
}
void fnCstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Floats are written in the shortest text that reads back to the same double, so 0.1 becomes
    // 0.1; integers and text take SQLite's own text form.
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        char buf[64];
        const double d = sqlite3_value_double(argv[0]);
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        resultText(ctx, QString::fromLatin1(buf, int(r.ptr - buf)));
        return;
    }
    resultText(ctx, argText(argv[0]));
}
void fnNow(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Local time, in the shape date literals are translated to; registered as non-deterministic so
    // SQLite never treats the result as constant.
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}
void fnDate0(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
}
// FORMAT(value, pattern): dates with Qt's date patterns, numbers with "0.00" style patterns.
void fnFormat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // With one argument the pattern is empty.
    const QString pattern = argc > 1 ? argText(argv[1]) : QString();
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(argv[0]);
        const int dot = int(pattern.indexOf(QLatin1Char('.')));
        // Decimals are the characters after the first dot of the pattern: "0.00" gives 2, so
        // 3.14159 becomes 3.14, and a pattern without a dot rounds to a whole number; no other
        // character of the pattern affects a number.
        const int decimals = dot < 0 ? 0 : int(pattern.size()) - dot - 1;
        if (pattern.isEmpty()) {
            char buf[64];
            auto r = std::to_chars(buf, buf + sizeof buf, d);
            resultText(ctx, QString::fromLatin1(buf, int(r.ptr - buf)));
        } else {
            resultText(ctx, QString::number(d, 'f', decimals));
        }
        return;
    }
    const QString s = argText(argv[0]);
    // Text is read first as a full date and time, then as a date at midnight; text that is
    // neither, or an empty pattern, comes back unchanged.
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    if (dt.isValid() && !pattern.isEmpty()) {
        QString p = pattern;
        // In the dialect mm beside a slash is the month and nn the minutes, so "dd/mm/yyyy hh:nn"
        // becomes Qt's "dd/MM/yyyy hh:mm".
        p.replace(QStringLiteral("mm/"), QStringLiteral("MM/")).replace(QStringLiteral("/mm"), QStringLiteral("/MM"));
        p.replace(QStringLiteral("nn"), QStringLiteral("mm"));
        resultText(ctx, dt.toString(p));
        return;
    }
    resultText(ctx, s);
}

} // namespace

// Each name is registered once per argument count, so NZ, MID and FORMAT accept either listed
// count, and any other count is rejected by SQLite when the call is prepared.
void registerDialectFunctions(sqlite3 *db)
{
    struct Fn {
        const char *name;
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
        bool deterministic;
    };
    // DIALECT_LEFT and DIALECT_RIGHT must match the prefix translateSql puts on LEFT and RIGHT
    // calls.
    const Fn fns[] = {{"UCASE", 1, fnUcase, true},
                      {"LCASE", 1, fnLcase, true},
                      {"IIF", 3, fnIif, true},
                      {"NZ", 1, fnNz, true},
                      {"NZ", 2, fnNz, true},
                      {"DIALECT_LEFT", 2, fnLeft, true},
                      {"DIALECT_RIGHT", 2, fnRight, true},
                      {"MID", 2, fnMid, true},
                      {"MID", 3, fnMid, true},
                      {"LEN", 1, fnLen, true},
                      {"VAL", 1, fnVal, true},
                      {"CSTR", 1, fnCstr, true},
                      {"NOW", 0, fnNow, false},
                      {"DATE", 0, fnDate0, false},
                      {"FORMAT", 1, fnFormat, true},
                      {"FORMAT", 2, fnFormat, true}};
    for (const Fn &f : fns) {
        // SQLITE_DETERMINISTIC lets SQLite evaluate a call with constant arguments once and use
        // these functions in indexes; NOW and DATE stay without it because their result changes.
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    }
}
