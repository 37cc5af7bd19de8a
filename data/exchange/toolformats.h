#pragma once
// Tool data files in and out: CSV, LinuxCNC tool tables, FreeCAD CAM tool bits and
// libraries, Fusion 360 tool libraries. Reading turns a file into rows of library
// column values (in the library's unit); writing turns library rows into file
// content. No database and no widget here: the import planner, the library window
// and verodan-db sit on top.

#include "data/errors.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace ToolExchange {

// The tool library's columns the formats know. A library table is the shop's own:
// a value whose column the table lacks is left out, and the import says so.
namespace Column {
inline const QString Number = QStringLiteral("T_NUMBER");
inline const QString Pocket = QStringLiteral("T_POCKET");
inline const QString Description = QStringLiteral("T_DESCRIPTION");
inline const QString Type = QStringLiteral("T_TOOL_TYPE");
inline const QString Diameter = QStringLiteral("T_DIAMETER");
inline const QString CornerRadius = QStringLiteral("T_CORNER_RADIUS");
inline const QString Length = QStringLiteral("T_LENGTH");
inline const QString FluteLength = QStringLiteral("T_FLUTE_LENGTH");
inline const QString Flutes = QStringLiteral("T_FLUTES");
inline const QString Speed = QStringLiteral("T_SPEED");
inline const QString Feed = QStringLiteral("T_FEED");
inline const QString Vendor = QStringLiteral("T_VENDOR");
inline const QString ProductId = QStringLiteral("T_CATALOG_NO");
} // namespace Column

// Columns that hold lengths and follow the library's unit.
bool isLengthColumn(const QString &column);

enum class Unit { Millimetre, Inch };
// "mm" or "inch".
QString unitName(Unit unit);
// "mm", "millimeters", "metric", "in", "inch", "inches" ... in any case.
std::optional<Unit> unitFromText(const QString &text);
double convert(double value, Unit from, Unit to);
// The tarnel.ini key of the library's unit ("mm" or "inch"; mm when absent).
inline const QString UnitKey = QStringLiteral("LibraryUnit");

enum class Format { Csv, ToolTable, FreeCadBit, FreeCadLibrary, Fusion };
// "csv", "tbl", "fctb", "fctl", "fusion".
QString formatName(Format format);
std::optional<Format> formatFromName(const QString &name);
// By the file name's extension: .csv .txt, .tbl, .fctb, .fctl, .json.
std::optional<Format> formatOfFile(const QString &fileName);
// The choosers' filter, in the prompter's "Title|*.a;*.b|..." form.
QString importFilter();

// Files larger than this are refused before they are read.
inline constexpr qint64 MaxFileBytes = 64LL * 1024 * 1024;
// A CSV record with more fields than this is refused.
inline constexpr int MaxCsvFields = 4096;
// And a file with more values than this in all (memory stays bounded whatever the shape).
inline constexpr qint64 MaxCsvValues = 4'000'000;

// A file that cannot be read at all: its text names the file and the line or JSON path.
class FormatError : public VerodanError {
public:
    using VerodanError::VerodanError;
};

// One row of a file: where it stands ("line 12", "data[3]"), its values by library
// column (by header for CSV until the columns are mapped), and why it cannot be
// taken when it cannot.
struct SourceRow {
    QString where;
    QVector<QPair<QString, QString>> values;
    QString error;
};

struct ReadResult {
    Format format = Format::Csv;
    QStringList header; // CSV only: the file's column titles
    QVector<SourceRow> rows;
    QStringList notes;         // what was assumed or left out
    bool decimalComma = false; // CSV numbers written "12,5"
};

struct ReadOptions {
    Unit libraryUnit = Unit::Millimetre;
    std::optional<Unit> fileUnit; // the user's word for files that do not say
};

// Reads a file (size checked first). A file whose content is not what its
// extension or format says is refused with FormatError naming it.
ReadResult readFile(const QString &fileName, Format format, const ReadOptions &options);
// The same for content already read; fileName is used in messages and, for a
// FreeCAD library, to find the bit files beside it.
ReadResult readContent(const QByteArray &content, const QString &fileName, Format format, const ReadOptions &options);

// RFC 4180 records: quoted fields with doubled quotes and line breaks inside, ";" or
// "," (or a tab) found from the first line unless given, UTF-8 with or without BOM,
// Latin-1 when the bytes are not UTF-8. lines[i] is the line record i starts on.
struct CsvTable {
    QVector<QStringList> records;
    QVector<int> lines;
    QChar delimiter;
    bool latin1 = false;
};
CsvTable parseCsv(const QByteArray &content, const QString &fileName, QChar delimiter = {});

// CSV column mapping: file header -> library column ("" leaves it out).
using ColumnMapping = QHash<QString, QString>;
// Headers matched to columns by column name or by the grid's title (letter case and
// surrounding blanks ignored). titles: (column, title) pairs.
ColumnMapping guessMapping(const QStringList &header, const QStringList &columns,
                           const QVector<QPair<QString, QString>> &titles);
// "Header=COLUMN" entries joined by "|", as kept in tarnel.ini.
QString mappingToText(const ColumnMapping &mapping);
ColumnMapping mappingFromText(const QString &text);
// Renames the CSV rows' values from headers to columns; unmapped headers are
// dropped with a note.
void applyMapping(ReadResult &result, const ColumnMapping &mapping);

// Library rows to write: the columns, their titles (CSV header) and the values as
// texts, in the library's unit.
struct ExportRows {
    QStringList columns;
    QStringList titles;
    QVector<QStringList> rows;
    Unit unit = Unit::Millimetre;
    int indexOf(const QString &column) const;
};

QByteArray writeCsv(const ExportRows &rows);

// Which columns give the tool table's words; pocket empty: the tool number.
struct ToolTableColumns {
    QString number = Column::Number;
    QString pocket;
    QString diameter = Column::Diameter;
    QString length = Column::Length;
    QString comment = Column::Description;
};
// Rows without a whole tool number are left out, each with a note. Written in the
// library's unit.
QByteArray writeToolTable(const ExportRows &rows, const ToolTableColumns &columns, QStringList *notes);

// One .fctb file per row (named after its description, made unique) and the .fctl
// naming them with their tool numbers, bits beside it. Returns (file name, content)
// pairs, the library last.
QVector<QPair<QString, QByteArray>> writeFreeCad(const ExportRows &rows, const QString &libraryFileName,
                                                 QStringList *notes);

// Writes every file whole; on the first failure the files this call already
// replaced are put back and the error names the file.
void writeFiles(const QVector<QPair<QString, QByteArray>> &files);

// Numbers as files show them: up to 10 significant digits, no exponent for tool sizes.
QString numberText(double value);
// A number in either notation ("12.5", "12,5" when decimalComma); nothing when not one.
std::optional<double> parseNumber(const QString &text, bool decimalComma = false);

} // namespace ToolExchange
