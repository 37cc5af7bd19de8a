/*
 * Reads tool data from CSV, a .tbl tool table, a single .fctb bit, a .fctl bit library and a JSON
 * library holding a "data" list, and turns each into ReadResult rows of (column, text) pairs with
 * per-row errors and file-wide notes; it also writes exported rows back out as CSV, a tool table,
 * or a library with one bit file per row. readFile loads the whole file within MaxFileBytes, and
 * readContent picks the reader by Format. Each reader converts lengths into the library unit
 * through convert and formats them with numberText. CSV rows keep the file's header names until
 * applyMapping renames them to columns chosen by guessMapping or restored by mappingFromText. A
 * fault in the whole file throws FormatError, whose text starts with the file name; a fault in one
 * record goes into that row's error, so the other rows are still read.
 */
#include "data/exchange/toolformats.h"


#include "data/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <charconv>
#include <cmath>

namespace ToolExchange {

namespace {

[[noreturn]] void fail(const QString &fileName, const QString &where, const QString &what)
{
    const QString name = QFileInfo(fileName).fileName();
    throw FormatError{where.isEmpty() ? QStringLiteral("%1: %2").arg(name, what)
                                      : QStringLiteral("%1: %2: %3").arg(name, where, what)};
}

QString lineText(int line)
{
    // Every record gets one: a single allocation each.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, line).ptr;
    QString text(5 + (end - digits), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : {'l', 'i', 'n', 'e', ' '})
        *out++ = QLatin1Char(c);
    for (const char *d = digits; d < end; ++d)
        *out++ = QLatin1Char(*d);
    return text;
}

// A file whose reported size is over MaxFileBytes is refused before anything is read. Reading
// MaxFileBytes + 1 bytes then catches a device that reports no size or a file that grew meanwhile:
// one byte past the limit proves the content too large.
QByteArray readWhole(const QString &fileName)
{
    QFile file(fileName);
    const QString name = QFileInfo(fileName).fileName();
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError{QStringLiteral("%1: cannot be read: %2").arg(name, file.errorString())};
    if (file.size() > MaxFileBytes)
        throw FormatError{QStringLiteral("%1: larger than %2 MB; split it into smaller files")
                              .arg(name)
                              .arg(MaxFileBytes / (1024 * 1024))};
    // A device that reports no size (a pipe) is still read no further than the limit.
    QByteArray content = file.read(MaxFileBytes + 1);
    if (content.size() > MaxFileBytes)
        throw FormatError{QStringLiteral("%1: larger than %2 MB; split it into smaller files")
                              .arg(name)
                              .arg(MaxFileBytes / (1024 * 1024))};
    return content;
}

int lineOfOffset(const QByteArray &content, qsizetype offset)
{
    return int(content.left(offset).count('\n')) + 1;
}

// The test of the first non-blank byte gives a plain "not a ... file" for text that is not JSON at
// all, such as a CSV chosen as a library, before the parser's message with a line. Only an object
// passes: a top-level array is valid JSON but is rejected with the path "$".
QJsonDocument parseJson(const QByteArray &content, const QString &fileName, const QString &what)
{
    const QByteArray trimmed = content.trimmed();
    if (!trimmed.startsWith('{') && !trimmed.startsWith('['))
        fail(fileName, {}, QStringLiteral("not a %1 (JSON) file").arg(what));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        fail(fileName, lineText(lineOfOffset(content, error.offset)),
             QStringLiteral("not valid JSON: %1").arg(error.errorString()));
    if (!doc.isObject())
        fail(fileName, QStringLiteral("$"), QStringLiteral("not a %1: the file holds no JSON object").arg(what));
    return doc;
}

// "5.0000 mm", "0.25 in", "0.25\"", 5: a length in the library's unit. Plain numbers
// take assumed.
std::optional<double> lengthValue(const QJsonValue &value, Unit assumed, Unit library, bool *unitless)
{
    // A JSON number carries no unit, so it takes assumed. *unitless is only ever set to true,
    // never cleared, so a caller can pass one flag through many values and learn whether any of
    // them lacked a unit.
    if (value.isDouble()) {
        *unitless = true;
        return convert(value.toDouble(), assumed, library);
    }
    if (!value.isString())
        return std::nullopt;
    // Accepts an optional sign, a decimal point or comma, an exponent, and a unit of mm, cm, m,
    // in, inch, a double quote or none, in any case; e.g. "0,25 IN" matches with the number "0,25"
    // and the unit "in".
    static const QRegularExpression form(
        QStringLiteral("^\\s*([-+]?[0-9]*[.,]?[0-9]+(?:[eE][-+]?[0-9]+)?)\\s*(mm|cm|m|in|inch|\"|)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(value.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const double n = m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    const QString unit = m.captured(2).toLower();
    if (unit.isEmpty()) {
        *unitless = true;
        return convert(n, assumed, library);
    }
    // cm and m are scaled to millimetres first; "1.5 cm" becomes 15 mm, which in an inch library
    // is 15 / 25.4, about 0.5906.
    if (unit == QLatin1String("cm"))
        return convert(n * 10, Unit::Millimetre, library);
    if (unit == QLatin1String("m"))
        return convert(n * 1000, Unit::Millimetre, library);
    if (unit == QLatin1String("mm"))
        return convert(n, Unit::Millimetre, library);
    // Only in, inch and the double quote remain at this point, all taken as inches.
    return convert(n, Unit::Inch, library);
}

// Takes a JSON number or numeric text read by parseNumber; a bool, null, array or object gives
// nothing, so callers report it as not a number.
std::optional<double> plainNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return parseNumber(value.toString().trimmed());
    return std::nullopt;
}

// ---- CSV ----

ReadResult readCsv(const QByteArray &content, const QString &fileName)
{
    // parseCsv chooses the delimiter itself, because none is passed here; the delimiter it chose
    // is kept in table.delimiter for the comma test below.
    const CsvTable table = parseCsv(content, fileName);
    ReadResult r;
    r.format = Format::Csv;
    // A file with no record at all is a whole-file error; a header line alone gives a result with
    // no rows.
    if (table.records.isEmpty())
        fail(fileName, {}, QStringLiteral("empty: no header line"));
    r.header = table.records.first();
    for (QString &h : r.header)
        h = h.trimmed();
    if (table.latin1)
        r.notes << QStringLiteral("%1 is not UTF-8; read as Latin-1").arg(QFileInfo(fileName).fileName());
    // Matches a whole field such as "-12,5". It is tested only in files not separated by commas,
    // where such a field can only be a decimal comma; once decimalComma is set, no further field
    // is tested.
    static const QRegularExpression comma(QStringLiteral("^\\s*-?[0-9]+,[0-9]+\\s*$"));
    r.rows.reserve(table.records.size());
    for (int i = 1; i < table.records.size(); ++i) {
        const QStringList &record = table.records[i];
        // A blank line parses as one empty field; it is skipped without a row, so it is not
        // reported as having the wrong number of fields.
        if (record.size() == 1 && record.first().trimmed().isEmpty())
            continue; // blank line
        SourceRow row;
        // table.lines[i] is the line where record i starts, so a record that spans lines through a
        // quoted line break is named by its first line.
        row.where = lineText(table.lines[i]);
        row.values.reserve(qMin(record.size(), r.header.size()));
        // A record with too many or too few fields keeps the values of the positions both have,
        // plus the error; a header of 4 and a record of 3 give 3 values and "3 fields, the header
        // has 4".
        if (record.size() != r.header.size())
            row.error = QStringLiteral("%1 fields, the header has %2").arg(record.size()).arg(r.header.size());
        for (int c = 0; c < qMin(record.size(), r.header.size()); ++c) {
            row.values.append({r.header[c], record[c]});
            if (!r.decimalComma && table.delimiter != QLatin1Char(',') && record[c].contains(QLatin1Char(','))
                && comma.match(record[c]).hasMatch())
                r.decimalComma = true;
        }
        r.rows.append(std::move(row));
    }
    return r;
}

// ---- LinuxCNC tool table ----

ReadResult readToolTable(const QByteArray &content, const QString &fileName, const ReadOptions &options)
{
    // NUL bytes or a leading '{' mean a binary or JSON file chosen as a tool table, a whole-file
    // error.
    ReadResult r;
    r.format = Format::ToolTable;
    if (content.contains('\0') || content.trimmed().startsWith('{'))
        fail(fileName, {}, QStringLiteral("not a tool table (tool.tbl) file"));
    // Without a file unit, the library unit is assumed, so D and Z pass unchanged; a note says so.
    const Unit fileUnit = options.fileUnit.value_or(options.libraryUnit);
    if (!options.fileUnit)
        r.notes << QStringLiteral("%1 does not say its unit; assumed %2")
                       .arg(QFileInfo(fileName).fileName(), unitName(fileUnit));
    const QString text = QString::fromUtf8(content);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The letters a table line may hold. Only T, P, D and Z are kept; the others must still be
    // numbers but are dropped. In mm, "T3 P3 D6.0 Z+25.4 ;drill" gives number 3, pocket 3,
    // diameter 6, length 25.4 and the description "drill".
    static const QString known = QStringLiteral("TPXYZABCUVWDIJQ");
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        QString comment;
        // Everything after the first ';' is the comment, kept as the description.
        if (const int semi = line.indexOf(QLatin1Char(';')); semi >= 0) {
            comment = line.mid(semi + 1).trimmed();
            line = line.left(semi);
        }
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        SourceRow row;
        // n + 1 because the split index counts from zero; skipped blank lines still count, so the
        // line numbers match the file.
        row.where = lineText(n + 1);
        std::optional<double> t, p, d, z;
        // word.at(0) always exists here because SkipEmptyParts drops empty words.
        for (const QString &word : line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            const QChar letter = word.at(0).toUpper();
            if (!known.contains(letter)) {
                row.error = QStringLiteral("unknown word \"%1\"").arg(word);
                break;
            }
            const auto value = parseNumber(word.mid(1));
            // The first bad word ends the line: the row keeps only its error and gets no values.
            if (!value) {
                row.error = QStringLiteral("\"%1\" is not a number after %2").arg(word.mid(1), letter);
                break;
            }
            if (letter == QLatin1Char('T'))
                t = value;
            else if (letter == QLatin1Char('P'))
                p = value;
            else if (letter == QLatin1Char('D'))
                d = value;
            else if (letter == QLatin1Char('Z'))
                z = value;
        }
        // The tool number must be present, not negative and whole; "T2.5" and "T-1" are errors.
        if (row.error.isEmpty() && !t)
            row.error = QStringLiteral("no tool number (T word)");
        else if (row.error.isEmpty() && (*t < 0 || *t != std::floor(*t)))
            row.error = QStringLiteral("tool number T%1 is not a whole number").arg(numberText(*t));
        if (row.error.isEmpty()) {
            // P is written as its integer part. D and Z go from the file unit to the library unit;
            // D0.25 in an inch file read into a mm library gives 6.35.
            row.values.append({Column::Number, QString::number(qint64(*t))});
            if (p)
                row.values.append({Column::Pocket, QString::number(qint64(*p))});
            if (d)
                row.values.append({Column::Diameter, numberText(convert(*d, fileUnit, options.libraryUnit))});
            if (z)
                row.values.append({Column::Length, numberText(convert(*z, fileUnit, options.libraryUnit))});
            if (!comment.isEmpty())
                row.values.append({Column::Description, comment});
        }
        // Rows with an error are kept too, so that the caller can report them by line.
        r.rows.append(std::move(row));
    }
    return r;
}

// ---- FreeCAD ----

struct BitNotes {
    // One flag is shared by all the bits of a read, so that a single note covers every value that
    // had no unit.
    bool unitless = false;
};

// A tool bit object; errors name its JSON path below base.
SourceRow readBitObject(const QJsonObject &bit, const QString &base, const ReadOptions &options, BitNotes &notes)
{
    // Errors are stored in the row rather than thrown, so one bad bit in a library does not stop
    // the others. At the first error the row is returned with the values appended before it.
    SourceRow row;
    row.where = base;
    if (!bit.contains(QLatin1String("shape")) || !bit.value(QLatin1String("shape")).isString()) {
        row.error = QStringLiteral("%1.shape: missing; not a FreeCAD tool bit").arg(base);
        return row;
    }
    const QString name = bit.value(QLatin1String("name")).toString().trimmed();
    if (!name.isEmpty())
        row.values.append({Column::Description, name});
    QString shape = bit.value(QLatin1String("shape")).toString();
    // The shape is a file name such as "endmill.fcstd"; completeBaseName drops the folder and the
    // suffix and keeps "endmill" as the type.
    shape = QFileInfo(shape).completeBaseName();
    if (!shape.isEmpty())
        row.values.append({Column::Type, shape});
    // Both spellings are read; "parameter" wins when both are present, and it is the spelling
    // writeFreeCad writes.
    const QString key =
        bit.contains(QLatin1String("parameter")) ? QStringLiteral("parameter") : QStringLiteral("parameters");
    const QJsonValue params = bit.value(key);
    // Missing parameters give an empty object and no lengths; parameters that are present but not
    // an object are an error.
    if (!params.isUndefined() && !params.isObject()) {
        row.error = QStringLiteral("%1.%2: not an object").arg(base, key);
        return row;
    }
    const QJsonObject p = params.toObject();
    // Two entries fill CornerRadius, so a bit with both CornerRadius and TorusRadius gets two
    // pairs for that column, in this order.
    const struct {
        const char *name;
        const QString &column;
    } lengths[] = {{"Diameter", Column::Diameter},
                   {"Length", Column::Length},
                   {"CuttingEdgeHeight", Column::FluteLength},
                   {"CornerRadius", Column::CornerRadius},
                   {"TorusRadius", Column::CornerRadius}};
    for (const auto &l : lengths) {
        const QJsonValue v = p.value(QLatin1String(l.name));
        if (v.isUndefined())
            continue;
        // Plain numbers are taken as millimetres and mark notes.unitless.
        const auto value = lengthValue(v, Unit::Millimetre, options.libraryUnit, &notes.unitless);
        if (!value) {
            row.error = QStringLiteral("%1.%2.%3: \"%4\" is not a length")
                            .arg(base, key, QLatin1String(l.name), v.toVariant().toString());
            return row;
        }
        row.values.append({l.column, numberText(*value)});
    }
    // Flutes may be a number or numeric text and must be whole and not negative; "2" gives "2",
    // while 2.5 is an error.
    if (const QJsonValue v = p.value(QLatin1String("Flutes")); !v.isUndefined()) {
        const auto n = plainNumber(v);
        if (!n || *n < 0 || *n != std::floor(*n)) {
            row.error =
                QStringLiteral("%1.%2.Flutes: \"%3\" is not a whole number").arg(base, key, v.toVariant().toString());
            return row;
        }
        row.values.append({Column::Flutes, QString::number(qint64(*n))});
    }
    return row;
}

// Adds one note per file, however many values lacked a unit.
void noteUnitless(ReadResult &r, const BitNotes &notes, const QString &fileName)
{
    if (notes.unitless)
        r.notes << QStringLiteral("%1: values without a unit were taken as mm").arg(QFileInfo(fileName).fileName());
}

// parseJson has already made sure of an object. A missing shape is a whole-file error here,
// whereas in a library it is only that entry's row error, because this file holds one bit.
ReadResult readFreeCadBit(const QByteArray &content, const QString &fileName, const ReadOptions &options)
{
    const QJsonObject bit = parseJson(content, fileName, QStringLiteral("FreeCAD tool bit")).object();
    if (!bit.contains(QLatin1String("shape")))
        fail(fileName, QStringLiteral("$.shape"), QStringLiteral("missing; not a FreeCAD tool bit"));
    ReadResult r;
    r.format = Format::FreeCadBit;
    BitNotes notes;
    // Base "$" makes error paths read like "$.parameter.Diameter".
    SourceRow row = readBitObject(bit, QStringLiteral("$"), options, notes);
    r.rows.append(std::move(row));
    noteUnitless(r, notes, fileName);
    return r;
}

ReadResult readFreeCadLibrary(const QByteArray &content, const QString &fileName, const ReadOptions &options)
{
    const QJsonObject library = parseJson(content, fileName, QStringLiteral("FreeCAD tool library")).object();
    const QJsonValue tools = library.value(QLatin1String("tools"));
    if (!tools.isArray())
        fail(fileName, QStringLiteral("$.tools"), QStringLiteral("missing or not a list; not a FreeCAD tool library"));
    ReadResult r;
    r.format = Format::FreeCadLibrary;
    BitNotes notes;
    const QDir folder = QFileInfo(fileName).absoluteDir();
    const QJsonArray list = tools.toArray();
    // Entries naming the same bit share one reading; all bits together are read no
    // further than a few files' worth.
    QHash<QString, QJsonObject> bits;
    qint64 bitBytes = 0;
    for (int i = 0; i < list.size(); ++i) {
        // Each row is named "$.tools[i]", so its errors point into the library file.
        const QString where = QStringLiteral("$.tools[%1]").arg(i);
        SourceRow row;
        row.where = where;
        // An entry that is not an object becomes an empty object and fails on nr.
        const QJsonObject entry = list[i].toObject();
        const auto nr = plainNumber(entry.value(QLatin1String("nr")));
        const QString path = entry.value(QLatin1String("path")).toString();
        if (!nr || *nr < 0 || *nr != std::floor(*nr))
            row.error = QStringLiteral("%1.nr: missing or not a whole number").arg(where);
        else if (path.isEmpty())
            row.error = QStringLiteral("%1.path: missing").arg(where);
        if (row.error.isEmpty()) {
            // Bits lie beside the library, or in FreeCAD's own arrangement in ../Bit.
            QString bitFile = folder.absoluteFilePath(path);
            if (!QFileInfo::exists(bitFile)
                && QFileInfo::exists(folder.absoluteFilePath(QStringLiteral("../Bit/") + path)))
                bitFile = folder.absoluteFilePath(QStringLiteral("../Bit/") + path);
            if (!QFileInfo(bitFile).isFile()) {
                row.error = QStringLiteral("%1.path: the bit file \"%2\" is not found").arg(where, path);
            } else {
                try {
                    // The canonical path is the cache key, so "a.fctb", "./a.fctb" and links to
                    // the same file share one reading.
                    bitFile = QFileInfo(bitFile).canonicalFilePath();
                    if (!bits.contains(bitFile)) {
                        // The limit is checked before each new file, so the total may pass 4 ×
                        // MaxFileBytes by at most one file before the next new file is refused.
                        // The throw is caught below and becomes this entry's error, not the whole
                        // read's.
                        if (bitBytes > 4 * MaxFileBytes)
                            fail(fileName, where,
                                 QStringLiteral("the bit files together are larger than %1 MB")
                                     .arg(4 * MaxFileBytes / (1024 * 1024)));
                        // readWhole and parseJson throw FormatError naming the bit file. The bytes
                        // are counted before parsing, and a file that fails is not cached, so each
                        // entry naming it reports the error again.
                        const QByteArray content = readWhole(bitFile);
                        bitBytes += content.size();
                        bits.insert(bitFile, parseJson(content, bitFile, QStringLiteral("FreeCAD tool bit")).object());
                    }
                    const QJsonObject bit = bits.value(bitFile);
                    // The path in parentheses makes errors name both the entry and its bit file;
                    // the row's own where is then set back to the entry alone.
                    row = readBitObject(bit, QStringLiteral("%1 (%2)").arg(where, path), options, notes);
                    row.where = where;
                } catch (const FormatError &e) {
                    row.error = e.message();
                }
            }
            // The tool number is prepended, so that it comes first among the values.
            if (row.error.isEmpty())
                row.values.prepend({Column::Number, QString::number(qint64(*nr))});
        }
        r.rows.append(std::move(row));
    }
    noteUnitless(r, notes, fileName);
    return r;
}

// ---- Fusion 360 ----

ReadResult readFusion(const QByteArray &content, const QString &fileName, const ReadOptions &options)
{
    // parseJson requires an object whose "data" list holds the tools.
    const QJsonObject root = parseJson(content, fileName, QStringLiteral("Fusion 360 tool library")).object();
    const QJsonValue data = root.value(QLatin1String("data"));
    if (!data.isArray())
        fail(fileName, QStringLiteral("$.data"),
             QStringLiteral("missing or not a list; not a Fusion 360 tool library"));
    ReadResult r;
    r.format = Format::Fusion;
    int skipped = 0;
    bool unitless = false;
    const QJsonArray list = data.toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QString where = QStringLiteral("$.data[%1]").arg(i);
        SourceRow row;
        row.where = where;
        // Entries that are not objects become error rows; the copy keeps row alive for nothing
        // further.
        if (!list[i].isObject()) {
            row.error = QStringLiteral("%1: not an object").arg(where);
            r.rows.append(row);
            continue;
        }
        const QJsonObject tool = list[i].toObject();
        const QString type = tool.value(QLatin1String("type")).toString();
        // Holders and probes get no row; they are only counted for one note.
        if (type == QLatin1String("holder") || type == QLatin1String("probe")) {
            ++skipped;
            continue;
        }
        // The entry's own "unit" wins; without it, the caller's file unit or else mm is used, and
        // one note says so.
        Unit unit = options.fileUnit.value_or(Unit::Millimetre);
        const QJsonValue unitValue = tool.value(QLatin1String("unit"));
        if (unitValue.isString()) {
            // An unknown unit text makes the row an error with no values.
            const auto u = unitFromText(unitValue.toString());
            if (!u) {
                row.error = QStringLiteral("%1.unit: unknown unit \"%2\"").arg(where, unitValue.toString());
                r.rows.append(row);
                continue;
            }
            unit = *u;
        } else {
            unitless = true;
        }
        // Appends a text field only when it is non-empty after trimming.
        const auto text = [&](const char *key, const QString &column) {
            const QString v = tool.value(QLatin1String(key)).toString().trimmed();
            if (!v.isEmpty())
                row.values.append({column, v});
        };
        text("description", Column::Description);
        text("type", Column::Type);
        text("vendor", Column::Vendor);
        text("product-id", Column::ProductId);
        const QJsonObject post = tool.value(QLatin1String("post-process")).toObject();
        // post-process.number is optional. A bad one sets the error, but the texts already read
        // stay, and the geometry loop and the presets are then skipped.
        if (const QJsonValue nr = post.value(QLatin1String("number")); !nr.isUndefined()) {
            const auto n = plainNumber(nr);
            if (!n || *n < 0 || *n != std::floor(*n))
                row.error = QStringLiteral("%1.post-process.number: not a whole number").arg(where);
            else
                row.values.prepend({Column::Number, QString::number(qint64(*n))});
        }
        const QJsonValue geometryValue = tool.value(QLatin1String("geometry"));
        // A missing geometry is allowed and reads as an empty object; a geometry that is not an
        // object is an error.
        if (!geometryValue.isUndefined() && !geometryValue.isObject())
            row.error = QStringLiteral("%1.geometry: not an object").arg(where);
        const QJsonObject geometry = geometryValue.toObject();
        // Lengths go from the entry's unit to the library unit; NOF, the flute count, is rounded
        // to the nearest whole number, so 3.6 gives "4".
        const struct {
            const char *key;
            const QString &column;
            bool length;
        } fields[] = {{"DC", Column::Diameter, true},
                      {"OAL", Column::Length, true},
                      {"LCF", Column::FluteLength, true},
                      {"RE", Column::CornerRadius, true},
                      {"NOF", Column::Flutes, false}};
        // Stops at once if an earlier step has set the error.
        for (const auto &f : fields) {
            if (!row.error.isEmpty())
                break;
            const QJsonValue v = geometry.value(QLatin1String(f.key));
            if (v.isUndefined())
                continue;
            const auto n = plainNumber(v);
            if (!n) {
                row.error = QStringLiteral("%1.geometry.%2: \"%3\" is not a number")
                                .arg(where, QLatin1String(f.key), v.toVariant().toString());
                break;
            }
            row.values.append({f.column, f.length ? numberText(convert(*n, unit, options.libraryUnit))
                                                  : QString::number(qint64(std::llround(*n)))});
        }
        // Only the first preset is read. n is rounded to a whole speed; v_f is converted like a
        // length, so a feed of 1000 in mm read into an inch library gives "39.370079".
        const QJsonArray presets =
            tool.value(QLatin1String("start-values")).toObject().value(QLatin1String("presets")).toArray();
        if (row.error.isEmpty() && !presets.isEmpty()) {
            const QJsonObject preset = presets.first().toObject();
            if (const auto n = plainNumber(preset.value(QLatin1String("n"))))
                row.values.append({Column::Speed, QString::number(qint64(std::llround(*n)))});
            if (const auto f = plainNumber(preset.value(QLatin1String("v_f"))))
                row.values.append({Column::Feed, numberText(convert(*f, unit, options.libraryUnit))});
        }
        r.rows.append(std::move(row));
    }
    // A single note reports how many entries were left out.
    if (skipped > 0)
        r.notes << QStringLiteral("%1 holders and probes left out").arg(skipped);
    if (unitless)
        r.notes << QStringLiteral("%1: tools without \"unit\" were taken as %2")
                       .arg(QFileInfo(fileName).fileName(), unitName(options.fileUnit.value_or(Unit::Millimetre)));
    return r;
}

// Quotes a field only when it holds the delimiter, a quote, CR or LF, and doubles quotes inside
// it; 6"x2 is written as "6""x2". Leading and trailing blanks are written without quotes.
void appendCsvField(QString &out, const QString &text, QChar delimiter)
{
    bool quote = false;
    for (QChar c : text)
        if (c == delimiter || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            quote = true;
            break;
        }
    if (!quote) {
        out += text;
        return;
    }
    out += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
}

// Each run of characters other than letters, digits, _, . and - becomes one "_". The name is cut
// to 60 chars and leading dots are removed; e.g. "6mm End Mill" gives "6mm_End_Mill.fctb". An
// empty result becomes tool_<index + 1>.
QString jsonEscapedName(const QString &description, int index, QSet<QString> &used)
{
    QString base = description;
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    base = base.left(60);
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    if (base.isEmpty())
        base = QStringLiteral("tool_%1").arg(index + 1);
    QString name = base + QStringLiteral(".fctb");
    // Names are compared in lower case, so "A.fctb" and "a.fctb" clash; a second "6mm End Mill"
    // becomes "6mm_End_Mill_2.fctb".
    for (int n = 2; used.contains(name.toLower()); ++n)
        name = QStringLiteral("%1_%2.fctb").arg(base).arg(n);
    used.insert(name.toLower());
    return name;
}

// A leading T is allowed, so "T12" gives 12. Plain integers are read by toLongLong; otherwise
// parseNumber accepts "12.0" or "1.2e1" when the value is whole and below 1e15. Negative numbers
// give nothing.
std::optional<qint64> wholeNumber(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
        t.remove(0, 1);
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (ok && n >= 0)
        return n;
    const auto d = parseNumber(t);
    if (d && *d >= 0 && *d == std::floor(*d) && *d < 1e15)
        return qint64(*d);
    return std::nullopt;
}

} // namespace

bool isLengthColumn(const QString &column)
{
    // Membership is tested without regard to case.
    static const QStringList lengths = {Column::Diameter, Column::CornerRadius, Column::Length, Column::FluteLength,
                                        QStringLiteral("T_STANDOUT")};
    return lengths.contains(column, Qt::CaseInsensitive);
}

QString unitName(Unit unit)
{
    // Any unit other than Inch is named "mm".
    return unit == Unit::Inch ? QStringLiteral("inch") : QStringLiteral("mm");
}

std::optional<Unit> unitFromText(const QString &text)
{
    // Accepts these spellings in any case, with surrounding blanks ignored; anything else gives
    // nothing.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("mm") || t == QLatin1String("millimeters") || t == QLatin1String("millimetres")
        || t == QLatin1String("metric"))
        return Unit::Millimetre;
    if (t == QLatin1String("in") || t == QLatin1String("inch") || t == QLatin1String("inches")
        || t == QLatin1String("imperial"))
        return Unit::Inch;
    return std::nullopt;
}

double convert(double value, Unit from, Unit to)
{
    if (from == to)
        return value;
    // One inch is 25.4 mm: 0.25 inch gives 6.35 mm, and 10 mm gives about 0.3937 inch. Any from
    // other than Inch, when it differs from to, is taken as millimetres going to inches.
    return from == Unit::Inch ? value * 25.4 : value / 25.4;
}

// Short names for options and settings; formatFromName reverses them, and an unlisted value gives
// "".
QString formatName(Format format)
{
    switch (format) {
    case Format::Csv: return QStringLiteral("csv");
    case Format::ToolTable: return QStringLiteral("tbl");
    case Format::FreeCadBit: return QStringLiteral("fctb");
    case Format::FreeCadLibrary: return QStringLiteral("fctl");
    case Format::Fusion: return QStringLiteral("fusion");
    }
    return {};
}

std::optional<Format> formatFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    for (Format f : {Format::Csv, Format::ToolTable, Format::FreeCadBit, Format::FreeCadLibrary, Format::Fusion})
        if (formatName(f) == n)
            return f;
    // "json" is accepted as another name for the JSON library holding a "data" list.
    if (n == QLatin1String("json"))
        return Format::Fusion;
    return std::nullopt;
}

std::optional<Format> formatOfFile(const QString &fileName)
{
    // The format is judged by suffix alone: .txt reads as CSV and .json as the library with a
    // "data" list.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return Format::Csv;
    if (suffix == QLatin1String("tbl"))
        return Format::ToolTable;
    if (suffix == QLatin1String("fctb"))
        return Format::FreeCadBit;
    if (suffix == QLatin1String("fctl"))
        return Format::FreeCadLibrary;
    if (suffix == QLatin1String("json"))
        return Format::Fusion;
    return std::nullopt;
}

QString importFilter()
{
    // Pairs of "description|patterns" joined with '|': first all tool files, then each format
    // alone.
    return QStringLiteral("Tool data (*.csv;*.txt;*.tbl;*.fctb;*.fctl;*.json)|*.csv;*.txt;*.tbl;*.fctb;*.fctl;*.json|"
                          "CSV (*.csv;*.txt)|*.csv;*.txt|LinuxCNC tool table (*.tbl)|*.tbl|"
                          "FreeCAD tool bit (*.fctb)|*.fctb|FreeCAD tool library (*.fctl)|*.fctl|"
                          "Fusion 360 tool library (*.json)|*.json");
}

ReadResult readFile(const QString &fileName, Format format, const ReadOptions &options)
{
    return readContent(readWhole(fileName), fileName, format, options);
}

ReadResult readContent(const QByteArray &content, const QString &fileName, Format format, const ReadOptions &options)
{
    // The size is checked again because the content may come from somewhere other than readWhole.
    if (content.size() > MaxFileBytes)
        fail(fileName, {},
             QStringLiteral("larger than %1 MB; split it into smaller files").arg(MaxFileBytes / (1024 * 1024)));
    switch (format) {
    case Format::Csv: return readCsv(content, fileName);
    case Format::ToolTable: return readToolTable(content, fileName, options);
    case Format::FreeCadBit: return readFreeCadBit(content, fileName, options);
    case Format::FreeCadLibrary: return readFreeCadLibrary(content, fileName, options);
    case Format::Fusion: return readFusion(content, fileName, options);
    }
    return {};
}

CsvTable parseCsv(const QByteArray &content, const QString &fileName, QChar delimiter)
{
    CsvTable table;
    // A NUL byte marks binary data, which no CSV holds.
    if (content.contains('\0'))
        fail(fileName, {}, QStringLiteral("not a CSV file (it holds binary data)"));
    QByteArray bytes = content;
    QString text;
    // The UTF-8 byte-order mark is dropped, so that it does not become part of the first header
    // name.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    {
        // Any invalid UTF-8 sequence makes the whole file read as Latin-1, which maps every byte,
        // and latin1 records that for a note.
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            text = QString::fromLatin1(bytes);
            table.latin1 = true;
        }
    }
    // e.g. a first line "a;b;c,d" gives 2 semicolons, 1 comma and no tab, so ';' is chosen. On a
    // tie, comma beats semicolon, and tab must beat both strictly. A quote switches quoting on or
    // off, so separators inside a quoted first field are not counted.
    if (delimiter.isNull()) {
        // The first line outside quotes decides: the most frequent of ; , and tab.
        int semi = 0, commas = 0, tabs = 0;
        bool quoted = false;
        for (QChar c : text) {
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
                break;
            else if (!quoted && c == QLatin1Char(';'))
                ++semi;
            else if (!quoted && c == QLatin1Char(','))
                ++commas;
            else if (!quoted && c == QLatin1Char('\t'))
                ++tabs;
        }
        delimiter = QLatin1Char(',');
        if (semi > commas && semi >= tabs)
            delimiter = QLatin1Char(';');
        else if (tabs > commas && tabs > semi)
            delimiter = QLatin1Char('\t');
    }
    table.delimiter = delimiter;
    const qsizetype n = text.size();
    const QChar *c = text.constData();
    const QChar quote = QLatin1Char('"'), cr = QLatin1Char('\r'), lf = QLatin1Char('\n');
    int line = 1;
    qsizetype i = 0;
    qint64 values = 0;
    // Record by record; unquoted fields are taken whole from the text, not char by char.
    qsizetype width = 0; // records are alike: the last one's size is reserved for the next
    while (i < n) {
        QStringList record;
        record.reserve(width);
        const int recordLine = line;
        while (true) {
            // Both limits are checked before every field, so that an oversized file fails early
            // and names the line of the record where it went over.
            if (record.size() >= MaxCsvFields)
                fail(fileName, lineText(recordLine), QStringLiteral("more than %1 fields").arg(MaxCsvFields));
            if (++values > MaxCsvValues)
                fail(fileName, lineText(recordLine),
                     QStringLiteral("more than %1 values in the file; split it into smaller files").arg(MaxCsvValues));
            QString field;
            qsizetype j = i;
            // The text between the quotes is copied in chunks; a doubled quote gives one quote.
            // Line breaks inside the quotes advance line, so later records keep their true line
            // numbers; an unclosed quote is reported at the line where it opened.
            if (j < n && c[j] == quote) {
                const int quoteLine = line;
                ++j;
                qsizetype chunk = j;
                while (true) {
                    if (j >= n)
                        fail(fileName, lineText(quoteLine), QStringLiteral("a quoted field is not closed"));
                    if (c[j] == quote) {
                        field.append(c + chunk, j - chunk);
                        if (j + 1 < n && c[j + 1] == quote) {
                            field.append(quote);
                            j += 2;
                            chunk = j;
                            continue;
                        }
                        ++j;
                        break;
                    }
                    if (c[j] == lf)
                        ++line;
                    ++j;
                }
                // After the closing quote only blanks may come before the delimiter or the line
                // end; "a" ,b is read as a and b, whereas "a"x is an error.
                while (j < n && c[j] != delimiter && c[j] != cr && c[j] != lf) {
                    if (!c[j].isSpace())
                        fail(fileName, lineText(line), QStringLiteral("text after the closing quote of a field"));
                    ++j;
                }
            } else {
                // In an unquoted field any quote is an error, e.g. ab"c.
                while (j < n && c[j] != delimiter && c[j] != cr && c[j] != lf) {
                    if (c[j] == quote)
                        fail(fileName, lineText(line), QStringLiteral("a quote inside an unquoted field"));
                    ++j;
                }
                // An unquoted field is kept as it stands, blanks included.
                field = QString(c + i, j - i);
            }
            record.append(std::move(field));
            // A delimiter continues the record. One at the very end of the file adds the empty
            // last field itself, because no further pass of the loop follows: "a,b," gives a, b
            // and "".
            if (j < n && c[j] == delimiter) {
                i = j + 1;
                if (i == n)
                    record.append(QString()); // a separator ends the file: one more empty field
                else
                    continue;
            } else if (j < n) { // a line break
                // CR, LF and CRLF each end a record and count as one line. A break at the end of
                // the file starts no empty record, because the outer loop stops at n.
                i = j + 1;
                if (c[j] == cr && i < n && c[i] == lf)
                    ++i;
                ++line;
            } else {
                i = j;
            }
            break;
        }
        // The record's size is reserved for the next record.
        width = record.size();
        table.records.append(std::move(record));
        table.lines.append(recordLine);
    }
    return table;
}

ColumnMapping guessMapping(const QStringList &header, const QStringList &columns,
                           const QVector<QPair<QString, QString>> &titles)
{
    ColumnMapping mapping;
    for (const QString &h : header) {
        // Header keys are trimmed. A column name equal to the key in any case wins; when several
        // match, the last one does.
        const QString key = h.trimmed();
        QString found;
        for (const QString &c : columns)
            if (c.compare(key, Qt::CaseInsensitive) == 0)
                found = c;
        // Otherwise the titles, as (column, title) pairs, are searched for the key; the first
        // title whose column exists is taken. Unmatched headers map to "", so applyMapping lists
        // them as not imported.
        if (found.isEmpty())
            for (const auto &t : titles)
                if (t.second.trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                    for (const QString &c : columns)
                        if (c.compare(t.first, Qt::CaseInsensitive) == 0)
                            found = c;
                    if (!found.isEmpty())
                        break;
                }
        mapping.insert(key, found);
    }
    return mapping;
}

QString mappingToText(const ColumnMapping &mapping)
{
    QStringList entries;
    for (auto it = mapping.begin(); it != mapping.end(); ++it) {
        QString header = it.key();
        // '|' and '=' separate entries and keys from values, so in a header they become blanks.
        // Sorting gives one mapping always the same text; {"Dia"→"COL_A", "Note"→""} gives
        // "Dia=COL_A|Note=".
        header.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char('='), QLatin1Char(' '));
        entries << header + QLatin1Char('=') + it.value();
    }
    entries.sort();
    return entries.join(QLatin1Char('|'));
}

ColumnMapping mappingFromText(const QString &text)
{
    ColumnMapping mapping;
    // Entries without '=', or with '=' first, are dropped. An empty value is kept, meaning the
    // header is not imported.
    for (const QString &entry : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0)
            mapping.insert(entry.left(eq).trimmed(), entry.mid(eq + 1).trimmed());
    }
    return mapping;
}

void applyMapping(ReadResult &result, const ColumnMapping &mapping)
{
    QStringList left;
    // Headers mapped to nothing are named in one note.
    for (const QString &h : result.header)
        if (mapping.value(h).isEmpty())
            left << QStringLiteral("\"%1\"").arg(h);
    if (!left.isEmpty())
        result.notes << QStringLiteral("Columns of the file not imported: %1").arg(left.join(QStringLiteral(", ")));
    // CSV rows hold their values in header order: the mapping is one column per position.
    QStringList byPosition;
    for (const QString &h : result.header)
        byPosition << mapping.value(h);
    // When every header is mapped, the names are replaced in place. Otherwise each row is rebuilt
    // without the values of unmapped positions; readCsv ensures that a row has no more values than
    // the header.
    const bool whole = !byPosition.contains(QString());
    for (SourceRow &row : result.rows) {
        if (whole) {
            for (int i = 0; i < row.values.size(); ++i)
                row.values[i].first = byPosition[i];
            continue;
        }
        QVector<QPair<QString, QString>> mapped;
        mapped.reserve(row.values.size());
        for (int i = 0; i < row.values.size(); ++i)
            if (!byPosition[i].isEmpty())
                mapped.append({byPosition[i], std::move(row.values[i].second)});
        row.values = std::move(mapped);
    }
}

int ExportRows::indexOf(const QString &column) const
{
    // The first column equal in any case, or -1.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QByteArray writeCsv(const ExportRows &rows)
{
    // Writes comma-separated UTF-8 with CRLF line ends and no byte-order mark, with the titles as
    // header when there are any and the column names otherwise.
    const QChar comma = QLatin1Char(',');
    QString out;
    out.reserve(rows.rows.size() * 64 + 256);
    const auto writeRecord = [&](const QStringList &fields) {
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += comma;
            appendCsvField(out, fields[i], comma);
        }
        out += QLatin1String("\r\n");
    };
    writeRecord(rows.titles.isEmpty() ? rows.columns : rows.titles);
    for (const QStringList &row : rows.rows)
        writeRecord(row);
    return out.toUtf8();
}

QByteArray writeToolTable(const ExportRows &rows, const ToolTableColumns &columns, QStringList *notes)
{
    // The number column is required; without it the export throws before writing anything.
    const int number = rows.indexOf(columns.number);
    if (number < 0)
        throw VerodanError{
            QStringLiteral("The tool number column %1 is not among the exported columns").arg(columns.number)};
    // With no pocket column named, the number column is used, so P equals T; a named but absent
    // pocket column gives -1, and then P also falls back to T.
    const int pocket = columns.pocket.isEmpty() ? number : rows.indexOf(columns.pocket);
    const int diameter = rows.indexOf(columns.diameter), length = rows.indexOf(columns.length),
              comment = rows.indexOf(columns.comment);
    QString out;
    out.reserve(rows.rows.size() * 48);
    for (int r = 0; r < rows.rows.size(); ++r) {
        const QStringList &row = rows.rows[r];
        // A row whose number is not whole is left out, with a note giving its 1-based row; e.g. a
        // kept row is written as "T3 P3 D6 Z25.4 ;drill".
        const auto t = wholeNumber(row.value(number));
        if (!t) {
            if (notes)
                *notes << QStringLiteral("Row %1 left out: tool number \"%2\" is not a whole number")
                              .arg(r + 1)
                              .arg(row.value(number));
            continue;
        }
        const auto p = pocket >= 0 ? wholeNumber(row.value(pocket)) : std::nullopt;
        out += QStringLiteral("T%1 P%2").arg(*t).arg(p.value_or(*t));
        // Diameter and length are written in the numbers given, not converted; values that do not
        // parse are left out.
        if (diameter >= 0)
            if (const auto d = parseNumber(row.value(diameter)))
                out += QStringLiteral(" D%1").arg(numberText(*d));
        if (length >= 0)
            if (const auto z = parseNumber(row.value(length)))
                out += QStringLiteral(" Z%1").arg(numberText(*z));
        if (comment >= 0) {
            // simplified turns line breaks and runs of blanks into single spaces, so that the
            // comment stays on its tool's line.
            QString c = row.value(comment).simplified();
            if (!c.isEmpty())
                out += QStringLiteral(" ;") + c;
        }
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

QVector<QPair<QString, QByteArray>> writeFreeCad(const ExportRows &rows, const QString &libraryFileName,
                                                 QStringList *notes)
{
    // Builds one bit file per row beside the library, then the library file last; nothing is
    // written here, writeFiles stores the result.
    const QDir folder = QFileInfo(libraryFileName).absoluteDir();
    // Lengths are written as "<number> <unit>" texts in rows.unit, as lengthValue reads them back.
    const QString unit = rows.unit == Unit::Inch ? QStringLiteral("in") : QStringLiteral("mm");
    const int number = rows.indexOf(Column::Number), description = rows.indexOf(Column::Description),
              type = rows.indexOf(Column::Type), flutes = rows.indexOf(Column::Flutes);
    const struct {
        const char *name;
        const QString &column;
    } lengths[] = {{"Diameter", Column::Diameter},
                   {"Length", Column::Length},
                   {"CuttingEdgeHeight", Column::FluteLength},
                   {"CornerRadius", Column::CornerRadius}};
    QVector<QPair<QString, QByteArray>> files;
    QJsonArray tools;
    QSet<QString> used;
    for (int r = 0; r < rows.rows.size(); ++r) {
        const QStringList &row = rows.rows[r];
        QJsonObject bit;
        bit.insert(QStringLiteral("version"), 2);
        const QString name = description >= 0 ? row.value(description) : QString();
        bit.insert(QStringLiteral("name"), name);
        const QString shape = type >= 0 ? row.value(type).trimmed() : QString();
        // An empty type becomes "endmill", and the shape name gets ".fcstd" added.
        bit.insert(QStringLiteral("shape"),
                   (shape.isEmpty() ? QStringLiteral("endmill") : shape) + QStringLiteral(".fcstd"));
        QJsonObject parameter;
        for (const auto &l : lengths) {
            const int c = rows.indexOf(l.column);
            if (c < 0)
                continue;
            if (const auto v = parseNumber(row.value(c)))
                parameter.insert(QLatin1String(l.name), QStringLiteral("%1 %2").arg(numberText(*v), unit));
        }
        if (flutes >= 0)
            if (const auto f = wholeNumber(row.value(flutes)))
                parameter.insert(QStringLiteral("Flutes"), QString::number(*f));
        bit.insert(QStringLiteral("parameter"), parameter);
        bit.insert(QStringLiteral("attribute"), QJsonObject());
        // The library entry stores only the file name, which readFreeCadLibrary finds beside the
        // library.
        const QString fileName = jsonEscapedName(name, r, used);
        files.append({folder.filePath(fileName), QJsonDocument(bit).toJson(QJsonDocument::Indented)});
        const auto t = number >= 0 ? wholeNumber(row.value(number)) : std::nullopt;
        if (!t && notes)
            *notes
                << QStringLiteral("Row %1 has no whole tool number; numbered %2 in the library").arg(r + 1).arg(r + 1);
        QJsonObject entry;
        // JSON numbers are doubles. A row with no whole tool number gets its 1-based position and
        // a note.
        entry.insert(QStringLiteral("nr"), t ? double(*t) : double(r + 1));
        entry.insert(QStringLiteral("path"), fileName);
        tools.append(entry);
    }
    QJsonObject library;
    library.insert(QStringLiteral("version"), 1);
    library.insert(QStringLiteral("tools"), tools);
    files.append({libraryFileName, QJsonDocument(library).toJson(QJsonDocument::Indented)});
    return files;
}

void writeFiles(const QVector<QPair<QString, QByteArray>> &files)
{
    // What each replaced file held, to put back when a later file fails.
    QVector<QPair<QString, std::optional<QByteArray>>> done;
    for (const auto &f : files) {
        std::optional<QByteArray> old;
        // Missing folders are created first. With more than one file, the old content of each
        // existing file is read before it is replaced.
        QDir().mkpath(QFileInfo(f.first).absolutePath());
        // A single file needs no copy: the safe writer keeps it as it was on failure.
        if (QFile existing(f.first); files.size() > 1 && existing.exists() && existing.open(QIODevice::ReadOnly))
            old = existing.readAll();
        QString error;
        // On a failure the files written before it are restored in reverse order: old content is
        // written back, and files that did not exist are removed. Errors while restoring are
        // ignored; the first error is thrown.
        if (!writeFileSafely(f.first, f.second, &error)) {
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                QString ignored;
                if (it->second)
                    writeFileSafely(it->first, *it->second, &ignored);
                else
                    QFile::remove(it->first);
            }
            throw VerodanError{error};
        }
        done.append({f.first, old});
    }
}

QString numberText(double value)
{
    // Zero, including -0.0, gives "0" at once.
    if (value == 0)
        return QStringLiteral("0");
    // Six fixed decimals, then trailing zeros and the point are dropped: 6.35 gives "6.350000" and
    // then "6.35", and 25.0 gives "25". Values below 5e-7 become "0".
    QString t = QString::number(value, 'f', 6);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    // e.g. -0.0000001 gives "-0.000000", which after trimming is "-0" and becomes "0".
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

std::optional<double> parseNumber(const QString &text, bool decimalComma)
{
    // Most values are short plain numbers: read them from a Latin-1 copy on the stack,
    // locale-free. Anything else (a sign +, a long or odd text) takes QString's reader.
    {
        const QStringView v = QStringView(text).trimmed();
        char buffer[40];
        const qsizetype n = v.size();
        // The fast path takes up to 40 chars of digits, '.', '-', 'e' and 'E', with a comma turned
        // into '.' when decimalComma is set. from_chars must use the whole text and give a finite
        // value; "12.5" passes, while "+3" or "1e400", which overflows, goes on to the slower
        // reader.
        bool plain = n > 0 && n <= qsizetype(sizeof buffer);
        for (qsizetype i = 0; plain && i < n; ++i) {
            const char16_t c = v[i].unicode();
            if (c == u',' && decimalComma)
                buffer[i] = '.';
            else if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E')
                buffer[i] = char(c);
            else
                plain = false;
        }
        if (plain) {
            double value = 0;
            const auto [end, error] = std::from_chars(buffer, buffer + n, value);
            if (error == std::errc() && end == buffer + n && std::isfinite(value))
                return value;
        }
    }
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (decimalComma)
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace ToolExchange
