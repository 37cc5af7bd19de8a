#pragma once
// Writes small Jet (".mdb") database files, Jet 4 or Jet 3, for the tests and
// benchmarks of the import: libmdb cannot write them, and the sample files hold no
// tables of this program. Only what a reader needs is written: the catalogue, table
// definitions (with a primary-key entry but no index pages), usage maps, data pages
// and long-value pages. Rows can be marked deleted or moved to another page, as the
// engine does after deletes and growing updates.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

namespace jetwriter {

enum class Type {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    Long = 0x04,
    Currency = 0x05, // value: qint64 in units of 1/10000
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08, // value: double, days since 1899-12-30
    Binary = 0x09,
    Text = 0x0a,
    Ole = 0x0b,
    Memo = 0x0c,
    Guid = 0x0f, // value: 16 bytes
};

struct Column {
    QString name;
    Type type;
    bool autoNumber = false;
    int maxChars = 255; // Text
};

// A null cell is monostate; otherwise bool, qint64, double, QString or QByteArray as
// the column type needs.
using Cell = std::variant<std::monostate, bool, qint64, double, QString, QByteArray>;

enum class RowState { Normal, Deleted, Moved };

struct Row {
    std::vector<Cell> cells;
    RowState state = RowState::Normal;
};

struct Table {
    QString name;
    std::vector<Column> columns;
    std::vector<Row> rows;
    QStringList primaryKey;
    qint64 lastAutoNumber = -1; // -1: the largest autonumber written
    qint64 declaredRows = -1;   // -1: the rows not deleted
    bool compressText = true;   // Jet 4 compressed Unicode where it fits
};

struct Database {
    int jetVersion = 4;
    int codePage = 1252; // Jet 3: the single-byte code page of text
    std::vector<Table> tables;
    QStringList queries;
    QStringList linkedTables;
};

QByteArray build(const Database &db);
// Writes the file; false when it cannot be written.
bool writeFile(const QString &fileName, const Database &db);

} // namespace jetwriter
