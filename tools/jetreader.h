#pragma once
// Reads the database files of the old installations (Jet 3 and Jet 4 ".mdb") through
// libmdb. Only this file and jetreader.cpp see libmdb; the rest of the import works
// on the plain structures below. A damaged file may make libmdb crash or loop, so
// this reader runs in a child process of its own (see jetimport.h).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace verodan::jet {

class JetError : public std::runtime_error {
public:
    explicit JetError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

enum class ObjectKind { Table, SystemTable, Query, LinkedTable, Form, Report, Macro, Module, Other };

struct ObjectInfo {
    QString name;
    ObjectKind kind;
};

// Column types of the Jet engine, as far as the import tells them apart.
enum class ColumnKind {
    Boolean,  // yes/no
    Byte,     // unsigned 8 bits
    Integer,  // 16 bits
    Long,     // 32 bits (also the autonumber)
    Currency, // 64-bit integer in units of 1/10000
    Single,
    Double,
    DateTime, // days since 1899-12-30, the fraction is the time of day
    Binary,
    Text,
    Ole,
    Memo,
    Guid,    // replication id
    Decimal, // scaled 96-bit integer
    Complex, // a 32-bit reference into hidden tables
    Unknown,
};

struct ColumnInfo {
    QString name;
    ColumnKind kind = ColumnKind::Unknown;
    int jetType = 0;
    int size = 0;
    bool autoNumber = false; // long integer numbered by the engine
    int precision = 0;
    int scale = 0;
};

struct TableInfo {
    QString name;
    std::vector<ColumnInfo> columns; // in the table's column order
    QStringList primaryKey;          // column names of the primary-key index, if any
    qint64 lastAutoNumber = 0;       // the last number the engine handed out
    qint64 declaredRows = 0;         // the row count the table definition claims
};

// One value as read. Which member holds it follows the column's kind: integer for
// Boolean, Byte, Integer, Long, Currency and Complex; real for Single, Double and
// DateTime; bytes for the rest (text as UTF-8, Guid and Decimal as their text).
struct Value {
    bool null = true;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
};

class Reader {
public:
    // Opens fileName read-only. codePage names the character set of Jet 3 text
    // ("CP1252", "CP1251" ...); empty takes the one the file declares, or CP1252.
    explicit Reader(const QString &fileName, const QString &codePage = {});
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // 3 or 4 (Access 2007 and later files count as 4).
    int jetVersion() const;
    // The character set Jet 3 text is read in.
    QString codePage() const;

    // Every object of the catalogue, system tables included.
    const std::vector<ObjectInfo> &objects() const;

    TableInfo table(const QString &name);

    // Calls onRow for every row of the table, in storage order; the values follow
    // the table's columns and are overwritten by the next row. Throws JetError at
    // the first row it cannot read.
    qint64 readRows(const TableInfo &table, const std::function<void(const std::vector<Value> &)> &onRow);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Decodes Jet 4 text (UCS-2, or the compressed form that starts with FF FE) to UTF-8.
QByteArray decodeJet4Text(const char *data, int size);

} // namespace verodan::jet
