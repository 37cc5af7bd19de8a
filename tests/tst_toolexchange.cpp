// Tool data files in and out: the readers and writers of each format, the import
// plan over a real library file, and round trips through export and import.

#include "data/connection.h"
#include "data/exchange/toolimport.h"
#include "tests/testworkspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ToolExchange;

namespace {

// Directory of the sample files, taken from the TOOL_FIXTURES macro; fixture() appends a relative
// name such as "Bit/ballend_quarter.fctb", so sample files in subfolders are reachable too.
const QString fixtures = QStringLiteral(TOOL_FIXTURES);

QString fixture(const QString &name)
{
    return fixtures + QLatin1Char('/') + name;
}

// "COLUMN=value" pairs of a row, in file order.
QString valuesText(const SourceRow &row)
{
    // Each (column, value) pair of the row becomes "COLUMN=value", and the pairs are joined by
    // single spaces. For example, {(T_NUMBER,1),(T_DIAMETER,6)} gives "T_NUMBER=1 T_DIAMETER=6",
    // and a row with no values gives "".
    QStringList parts;
    for (const auto &v : row.values)
        parts << v.first + QLatin1Char('=') + v.second;
    return parts.join(QLatin1Char(' '));
}

// Runs f and returns the message of a VerodanError it throws, or an empty string when it throws
// none. Tests compare against "" to assert success. Any other exception type is not caught here
// and leaves the test.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const VerodanError &e) {
        return e.message();
    }
    return {};
}

} // namespace

// All slots share one temporary directory holding the library database and one open connection to
// it. Slots that depend on table contents delete every row of librarytools before filling it, so
// their results do not depend on what earlier slots left behind.
class TestToolExchange : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Full path of the library database inside dir_, set once in initTestCase.
    QString libraryFile_;
    // Connection opened in initTestCase and used by every helper and slot; it is released with the
    // test object.
    std::unique_ptr<SqlConnection> library_;

    // rows: "T_NUMBER|T_DESCRIPTION|T_DIAMETER|T_VENDOR|T_CATALOG_NO|t_machine" lines.
    void fillLibrary(const QStringList &rows)
    {
        // Clearing first means the table holds exactly the listed rows, whatever an earlier data
        // row inserted.
        library_->execute(QStringLiteral("delete from librarytools"));
        for (const QString &r : rows) {
            // f.value(i) yields an empty string past the end, so a line with fewer than six fields
            // leaves the remaining columns empty rather than failing.
            const QStringList f = r.split(QLatin1Char('|'));
            // An empty diameter is stored as NULL and any other is stored as a double, so "6" is
            // stored as 6.0. The other five fields, including T_NUMBER, are bound as text.
            library_->executeNative(QStringLiteral("insert into librarytools (T_NUMBER, T_DESCRIPTION, T_DIAMETER, "
                                                   "T_VENDOR, T_CATALOG_NO, t_machine) values (?,?,?,?,?,?)"),
                                    {f.value(0), f.value(1),
                                     f.value(2).isEmpty() ? QVariant() : QVariant(f.value(2).toDouble()), f.value(3),
                                     f.value(4), f.value(5)});
        }
    }
    // Reads the given columns of every row and joins each row's text with '|'; a stored diameter
    // of 6 reads back as "1|End mill|6.0". The column list is pasted into the SQL unescaped.
    // Ordering by s_counter keeps two reads of the same table in the same order, which the
    // before/after comparisons rely on.
    QStringList libraryRows(const QString &columns = QStringLiteral("T_NUMBER, T_DESCRIPTION, T_DIAMETER"))
    {
        QStringList out;
        Statement s =
            library_->prepareFresh(QStringLiteral("select %1 from librarytools order by s_counter").arg(columns));
        while (s.next()) {
            QStringList row;
            for (int c = 0; c < s.columnCount(); ++c)
                row << s.columnText(c);
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
    // Reads the bytes as a CSV file named in.csv, then maps its headers onto librarytools columns.
    // The hints title T_NUMBER "Tool" and T_DIAMETER "Dia", so the test files' "Tool,Dia" headers
    // reach those columns. Headers already spelled as column names, such as T_DESCRIPTION or
    // T_VENDOR, are matched by name.
    ReadResult csv(const QByteArray &content)
    {
        ReadResult r = readContent(content, QStringLiteral("in.csv"), Format::Csv, {});
        applyMapping(r, guessMapping(r.header, describeTable(*library_, QStringLiteral("librarytools")).columns,
                                     {{QStringLiteral("T_NUMBER"), QStringLiteral("Tool")},
                                      {QStringLiteral("T_DIAMETER"), QStringLiteral("Dia")}}));
        return r;
    }

private slots:
    // Runs once before every other slot: it creates a fresh library database in the temporary
    // directory and opens the shared connection under the name "LibraryConnection".
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        libraryFile_ = dir_.filePath(QStringLiteral("ProcessLibrary.mdb"));
        TestWorkspace::createLibrary(libraryFile_);
        library_ = std::make_unique<SqlConnection>(QStringLiteral("LibraryConnection"));
        library_->open(libraryFile_);
    }

    // Each row gives raw CSV bytes and the records expected from parseCsv, together with the
    // delimiter it should pick and whether it should report a Latin-1 reading.
    void csvRecords_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("records"); // fields joined by "/", records by " # "
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("latin1");
        // The trailing newline after the last record adds no empty record.
        QTest::newRow("plain") << QByteArray("a,b\n1,2\n") << "a/b # 1/2"
                               << "," << false;
        // A comma inside quotes stays in the field, a doubled quote inside quotes becomes one
        // quote, and CRLF ends a record just like LF.
        QTest::newRow("quotes and CRLF") << QByteArray("a,b\r\n\"x, y\",\"say \"\"hi\"\"\"\r\n")
                                         << "a/b # x, y/say \"hi\""
                                         << "," << false;
        // A newline inside quotes stays in the field. The last record has no final newline and is
        // still read.
        QTest::newRow("line break in a field") << QByteArray("a,b\n\"one\ntwo\",3\n4,5") << "a/b # one\ntwo/3 # 4/5"
                                               << "," << false;
        // The header holds two semicolons and one comma, and ';' is expected as the delimiter, so
        // "c,d" and "1,5" each stay one field.
        QTest::newRow("semicolon") << QByteArray("a;b;c,d\n1,5;2;3\n") << "a/b/c,d # 1,5/2/3"
                                   << ";" << false;
        QTest::newRow("tab") << QByteArray("a\tb\n1\t2") << "a/b # 1/2"
                             << "\t" << false;
        // The three leading marker bytes are dropped and the rest is read as UTF-8, so the first
        // header is the character written by the two bytes that follow.
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF\xC3\xA4,b\n1,2") << QString::fromUtf8("\xC3\xA4/b # 1/2")
                                   << "," << false;
        // The same character as in the BOM row, written here as a single byte, is expected to be
        // read with latin1 reported true.
        QTest::newRow("Latin-1") << QByteArray("\xE4,b\n1,2") << QString::fromUtf8("\xC3\xA4/b # 1/2") << "," << true;
        // An empty quoted field at the end of the input, with no newline after it, still counts as
        // a second field, giving the record "a/".
        QTest::newRow("empty quoted field last") << QByteArray("a,\"\"") << "a/"
                                                 << "," << false;
    }
    // Rebuilds the records in the data column's own notation, with fields joined by "/" and
    // records by " # ", then checks the detected delimiter and encoding flag as well.
    void csvRecords()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, records);
        QFETCH(QString, delimiter);
        QFETCH(bool, latin1);
        // Calls the CSV parser alone, with no column mapping, so only splitting and decoding are
        // tested.
        const CsvTable table = parseCsv(content, QStringLiteral("in.csv"));
        QStringList got;
        for (const QStringList &r : table.records)
            got << r.join(QLatin1Char('/'));
        QCOMPARE(got.join(QStringLiteral(" # ")), records);
        QCOMPARE(QString(table.delimiter), delimiter);
        QCOMPARE(table.latin1, latin1);
    }

    // Files that cannot be read at all are refused whole, naming the file and where.
    void malformed_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("csv unclosed quote")
            << "a.csv" << QByteArray("a,b\n1,2\n3,\"open\n\n") << "a.csv: line 3: a quoted field is not closed";
        QTest::newRow("csv quote inside a field")
            << "a.csv" << QByteArray("a,b\n1,x\"y\n") << "a.csv: line 2: a quote inside an unquoted field";
        QTest::newRow("csv text after a quote")
            << "a.csv" << QByteArray("a,b\n\"1\"x,2\n") << "a.csv: line 2: text after the closing quote of a field";
        QTest::newRow("csv a million columns")
            << "a.csv" << QByteArray(1000000, ',') << "a.csv: line 1: more than 4096 fields";
        QTest::newRow("csv too many values")
            << "a.csv" << (QByteArray(4000, ',') + "\n").repeated(1100)
            << "a.csv: line 1000: more than 4000000 values in the file; split it into smaller files";
        // Built with an explicit length of 6 so the two zero bytes stay in the content.
        QTest::newRow("csv binary") << "a.csv" << QByteArray("PK\x03\x04\0\0", 6)
                                    << "a.csv: not a CSV file (it holds binary data)";
        QTest::newRow("csv empty") << "a.csv" << QByteArray() << "a.csv: empty: no header line";
        // The reader is chosen from the file name, so JSON content in a .tbl file is refused as
        // not being a tool table.
        QTest::newRow("tbl is JSON") << "tool.tbl" << QByteArray("{\"data\": []}")
                                     << "tool.tbl: not a tool table (tool.tbl) file";
        QTest::newRow("fctb is CSV") << "x.fctb" << QByteArray("a,b\n1,2\n")
                                     << "x.fctb: not a FreeCAD tool bit (JSON) file";
        // The missing colon is on the third line of the JSON, and the message carries that line
        // number.
        QTest::newRow("fctb broken JSON") << "x.fctb" << QByteArray("{\n \"name\": \"a\",\n \"shape\" \"b\"\n}")
                                          << "x.fctb: line 3: not valid JSON: missing name separator";
        QTest::newRow("fctb no shape") << "x.fctb" << QByteArray("{\"name\": \"a\"}")
                                       << "x.fctb: $.shape: missing; not a FreeCAD tool bit";
        QTest::newRow("fctb deep nesting") << "x.fctb" << (QByteArray(5000, '[').prepend("{\"a\":"))
                                           << "x.fctb: line 1: not valid JSON: too deeply nested document";
        QTest::newRow("fctl no tools") << "x.fctl" << QByteArray("{\"version\": 1}")
                                       << "x.fctl: $.tools: missing or not a list; not a FreeCAD tool library";
        // A tool-bit style object in a .json file is read as a Fusion 360 library and refused
        // because $.data is missing.
        QTest::newRow("fusion is a bit") << "lib.json" << QByteArray("{\"name\":\"a\",\"shape\":\"b.fcstd\"}")
                                         << "lib.json: $.data: missing or not a list; not a Fusion 360 tool library";
        QTest::newRow("fusion top level list")
            << "lib.json" << QByteArray("[1, 2]")
            << "lib.json: $: not a Fusion 360 tool library: the file holds no JSON object";
    }
    // The format comes from the file name through formatOfFile and is dereferenced unchecked;
    // every data row uses an extension that has a format. A read that throws nothing yields "" and
    // fails the comparison.
    void malformed()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        const QString message = errorOf([&] { readContent(content, fileName, *formatOfFile(fileName), {}); });
        QCOMPARE(message, error);
    }

    // The file is made 100 MB long by resizing it, which is over the 64 MB the message names. The
    // error carries only the file name, although the full path was passed to readFile.
    void hugeFileRefusedUnread()
    {
        const QString name = dir_.filePath(QStringLiteral("huge.csv"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(100LL * 1024 * 1024)); // sparse: no 100 MB written
        file.close();
        QCOMPARE(errorOf([&] { readFile(name, Format::Csv, {}); }),
                 QStringLiteral("huge.csv: larger than 64 MB; split it into smaller files"));
        // Removed straight away so the large file does not stay in dir_ while later slots run.
        QFile::remove(name);
    }

    // Each sample file read row by row: where, values in mm, or why the row is refused.
    void readSamples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("unit");     // the file unit the user gives ("" none)
        QTest::addColumn<QStringList>("rows"); // "where: values" or "where! error"
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("tool.tbl")
            << "tool.tbl"
            << ""
            << QStringList{"line 2: T_NUMBER=1 T_POCKET=1 T_DIAMETER=6 T_LENGTH=50 T_DESCRIPTION=End mill 6",
                           "line 3: T_NUMBER=2 T_POCKET=2 T_DIAMETER=5 T_LENGTH=86 T_DESCRIPTION=Drill 5 mm",
                           "line 4: T_NUMBER=3 T_POCKET=3 T_DIAMETER=10 T_LENGTH=60 T_DESCRIPTION=Chamfer",
                           "line 6: T_NUMBER=20 T_POCKET=20 T_DIAMETER=0.25 T_LENGTH=2"}
            << QStringList{"tool.tbl does not say its unit; assumed mm"};
        // With inch given, every length is multiplied by 25.4: 6 becomes 152.4, 86 becomes 2184.4
        // and 0.25 becomes 6.35. No note is added because the unit was stated.
        QTest::newRow("tool.tbl in inch")
            << "tool.tbl"
            << "inch"
            << QStringList{"line 2: T_NUMBER=1 T_POCKET=1 T_DIAMETER=152.4 T_LENGTH=1270 T_DESCRIPTION=End mill 6",
                           "line 3: T_NUMBER=2 T_POCKET=2 T_DIAMETER=127 T_LENGTH=2184.4 T_DESCRIPTION=Drill 5 mm",
                           "line 4: T_NUMBER=3 T_POCKET=3 T_DIAMETER=254 T_LENGTH=1524 T_DESCRIPTION=Chamfer",
                           "line 6: T_NUMBER=20 T_POCKET=20 T_DIAMETER=6.35 T_LENGTH=50.8"}
            << QStringList{};
        // Refused lines keep their place among the rows, and the reason uses '!' instead of ':' in
        // the expected form.
        QTest::newRow("bad.tbl")
            << "bad.tbl"
            << "mm"
            << QStringList{"line 1: T_NUMBER=1 T_POCKET=1 T_DIAMETER=6 T_LENGTH=50 T_DESCRIPTION=good",
                           "line 2! \"six\" is not a number after D", "line 3! no tool number (T word)"}
            << QStringList{};
        // A single bit gives one row addressed "$" with no T_NUMBER, and its lengths come out in
        // mm.
        QTest::newRow("fctb") << "Bit/ballend_quarter.fctb"
                              << ""
                              << QStringList{"$: T_DESCRIPTION=Ball end 1/4 in T_TOOL_TYPE=ballend T_DIAMETER=6.35 "
                                             "T_LENGTH=63.5 T_FLUTE_LENGTH=19.05 T_FLUTES=2"}
                              << QStringList{};
        // Each library entry is addressed by its JSON path. An entry whose bit file cannot be
        // found becomes a refused row, while its neighbours are still read.
        QTest::newRow("fctl")
            << "Library/shop.fctl"
            << ""
            << QStringList{"$.tools[0]: T_NUMBER=1 T_DESCRIPTION=End mill 6 T_TOOL_TYPE=endmill T_DIAMETER=6 "
                           "T_LENGTH=50 T_FLUTE_LENGTH=20 T_FLUTES=3",
                           "$.tools[1]: T_NUMBER=4 T_DESCRIPTION=Ball end 1/4 in T_TOOL_TYPE=ballend "
                           "T_DIAMETER=6.35 T_LENGTH=63.5 T_FLUTE_LENGTH=19.05 T_FLUTES=2",
                           "$.tools[2]! $.tools[2].path: the bit file \"missing.fctb\" is not found"}
            << QStringList{};
        // Index 2 of $.data gives no row, and the notes report one holder or probe left out. Index
        // 3 is refused, naming the exact geometry key that is not a number.
        QTest::newRow("fusion")
            << "fusion.json"
            << ""
            << QStringList{"$.data[0]: T_NUMBER=1 T_DESCRIPTION=End mill 6 T_TOOL_TYPE=flat end mill "
                           "T_VENDOR=Acme T_CATALOG_NO=EM-6 T_DIAMETER=6 T_LENGTH=55 T_FLUTE_LENGTH=20 "
                           "T_CORNER_RADIUS=0 T_FLUTES=3 T_SPEED=12000 T_FEED=1500",
                           "$.data[1]: T_NUMBER=9 T_DESCRIPTION=Ball 1/4 T_TOOL_TYPE=ball end mill "
                           "T_VENDOR=Brandt T_CATALOG_NO=BE-250 T_DIAMETER=6.35 T_LENGTH=63.5 "
                           "T_FLUTE_LENGTH=19.05 T_CORNER_RADIUS=3.175 T_FLUTES=2",
                           "$.data[3]! $.data[3].geometry.DC: \"wide\" is not a number"}
            << QStringList{"1 holders and probes left out"};
    }
    // Reads one sample file and renders every row as "where: values" or "where! error", so both
    // good and refused rows are compared in file order, along with the notes.
    void readSamples()
    {
        QFETCH(QString, file);
        QFETCH(QString, unit);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, notes);
        ReadOptions options;
        // fileUnit is set only when the data row names a unit, so an empty unit tests the unset
        // case and the note it produces.
        if (!unit.isEmpty())
            options.fileUnit = unitFromText(unit);
        const ReadResult r = readFile(fixture(file), *formatOfFile(file), options);
        QStringList got;
        for (const SourceRow &row : r.rows)
            got << (row.error.isEmpty() ? row.where + QStringLiteral(": ") + valuesText(row)
                                        : row.where + QStringLiteral("! ") + row.error);
        QCOMPARE(got, rows);
        QCOMPARE(r.notes, notes);
    }

    // The library's unit: a metric file into an inch library and the other way.
    void unitConversion_data()
    {
        // Each row gives the library unit, the unit stated for the file (or none), one tool-table
        // line, and the diameter expected in the library's unit.
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("diameter");
        // 25.4 mm read into an inch library becomes 1.
        QTest::newRow("mm table into inch") << "inch"
                                            << "mm" << QByteArray("T1 D25.4 Z50.8\n") << "1";
        // 0.5 inch read into a mm library becomes 0.5 × 25.4 = 12.7.
        QTest::newRow("inch table into mm") << "mm"
                                            << "inch" << QByteArray("T1 D0.5 Z2\n") << "12.7";
        QTest::newRow("inch table into inch") << "inch"
                                              << "inch" << QByteArray("T1 D0.5 Z2\n") << "0.5";
        // With no file unit, the library's unit is assumed, so 0.5 stays 0.5 and a note is
        // expected.
        QTest::newRow("no unit said: the library's") << "inch"
                                                     << "" << QByteArray("T1 D0.5\n") << "0.5";
    }
    // The lines hold only T, D and Z words, so the row's second pair is the diameter. In
    // readSamples, where a pocket word is present, the diameter sits third.
    void unitConversion()
    {
        QFETCH(QString, library);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, diameter);
        ReadOptions options;
        options.libraryUnit = *unitFromText(library);
        if (!file.isEmpty())
            options.fileUnit = unitFromText(file);
        const ReadResult r = readContent(content, QStringLiteral("tool.tbl"), Format::ToolTable, options);
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.rows[0].values.value(1), qMakePair(Column::Diameter, diameter));
        // Notes are expected exactly when the file unit was left unstated.
        QCOMPARE(r.notes.isEmpty(), !file.isEmpty());
    }

    // Numbers in files: the quick reader for plain ones and the general one agree on
    // what is a number; "" expects none.
    void numbers_data()
    {
        // An empty value column means no number is expected; otherwise it holds the number as
        // text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("decimalComma");
        QTest::addColumn<QString>("value");
        // Spaces around the number are accepted.
        QTest::newRow("plain") << " 6.35 " << false << "6.35";
        QTest::newRow("negative, no leading digit") << "-.5" << false << "-0.5";
        QTest::newRow("exponent") << "1.5e2" << false << "150";
        QTest::newRow("plus sign") << "+12" << false << "12";
        QTest::newRow("decimal comma") << "12,5" << true << "12.5";
        // Without decimalComma, "12,5" is refused outright rather than read as 12 or 125.
        QTest::newRow("comma without the decimal comma") << "12,5" << false << "";
        QTest::newRow("two points") << "1.2.3" << false << "";
        QTest::newRow("trailing exponent") << "1e" << false << "";
        // 1e999 is beyond the double range and is refused, as is "inf" in the next row; only
        // finite results count.
        QTest::newRow("too large") << "1e999" << false << "";
        QTest::newRow("not finite") << "inf" << false << "";
        QTest::newRow("word") << "half" << false << "";
        // A plain number 47 characters long must still parse. Its expected value is the same text.
        const QString longPlain = QString(45, QLatin1Char('1')) + QStringLiteral(".5");
        QTest::newRow("long plain") << longPlain << false << longPlain;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, decimalComma);
        QFETCH(QString, value);
        const auto n = parseNumber(text, decimalComma);
        QCOMPARE(n.has_value(), !value.isEmpty());
        if (n)
            QCOMPARE(*n, value.toDouble());
    }

    // What an import would do, counted by kind, before anything is written.
    void planCounts_data()
    {
        QTest::addColumn<QStringList>("library"); // fillLibrary rows
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("counts"); // added updated unchanged refused
        QTest::addColumn<QStringList>("refused");
        // Tools 1 and 2 are on machine Mill and tool 3 is on Lathe. Library rows that no file row
        // names are never counted.
        const QStringList lib{"1|End mill|6|Acme|EM-6|Mill", "2|Drill|5|Acme|DR-5|Mill", "3|Tap|8|Brandt|TP-8|Lathe"};
        // With an empty library, every file row is planned as added.
        QTest::newRow("empty library") << QStringList{} << QByteArray("Tool,Dia\n1,6\n2,5\n") << "number"
                                       << ""
                                       << "2 0 0 0" << QStringList{};
        // Tool 1 matches in diameter and description and is unchanged; tool 2 goes from 5 to 5.5
        // and is updated; tool 9 is new and is added.
        QTest::newRow("by number") << lib << QByteArray("Tool,Dia,T_DESCRIPTION\n1,6,End mill\n2,5.5,Drill\n9,1,New\n")
                                   << "number"
                                   << ""
                                   << "1 1 1 0" << QStringList{};
        // The ';' file carries decimal commas: "6,0" equals the stored 6 and is unchanged, while
        // "5,5" is updated.
        QTest::newRow("decimal comma") << lib << QByteArray("Tool;Dia\n1;6,0\n2;5,5\n") << "number"
                                       << ""
                                       << "0 1 1 0" << QStringList{};
        // Limited to Mill, tool 3 (which is on Lathe) matches no row and is planned as added,
        // while tool 1 is unchanged.
        QTest::newRow("machine narrows the match") << lib << QByteArray("Tool,Dia\n3,8\n1,6\n") << "number"
                                                   << "Mill"
                                                   << "1 0 1 0" << QStringList{};
        // The key is the vendor and catalog number pair: (Acme, EM-6) is unchanged, (Acme, DR-5)
        // with diameter 4 is updated, and (Acme, X) is added.
        QTest::newRow("by vendor and product")
            << lib << QByteArray("T_VENDOR,T_CATALOG_NO,Dia\nAcme,EM-6,6\nAcme,DR-5,4\nAcme,X,1\n") << "vendor"
            << ""
            << "1 1 1 0" << QStringList{};
        QTest::newRow("by description") << lib << QByteArray("T_DESCRIPTION,Dia\nTap,8\n") << "description"
                                        << ""
                                        << "0 0 1 0" << QStringList{};
        QTest::newRow("refusals") << lib << QByteArray("Tool,Dia\n1,six\n,4\n7,1\n7,2\n8\n") << "number"
                                  << ""
                                  << "1 0 0 4"
                                  << QStringList{"line 2: T_DIAMETER: \"six\" is not a number",
                                                 "line 3: no value for the key T_NUMBER",
                                                 "line 5: the same key as line 4",
                                                 "line 6: 1 fields, the header has 2"};
        // Two library rows share tool number 1, so the file row is refused instead of updating
        // either of them.
        QTest::newRow("key matches two rows")
            << QStringList{"1|A|1|||", "1|B|2|||"} << QByteArray("Tool,Dia\n1,3\n") << "number"
            << ""
            << "0 0 0 1" << QStringList{"line 2: the key matches 2 library rows"};
    }
    // Fills the library, snapshots it, plans the import, then checks the counts, the refusal
    // reasons and that the table is unchanged afterwards.
    void planCounts()
    {
        QFETCH(QStringList, library);
        QFETCH(QByteArray, csv);
        QFETCH(QString, key);
        QFETCH(QString, machine);
        QFETCH(QString, counts);
        QFETCH(QStringList, refused);
        fillLibrary(library);
        const QStringList before = libraryRows();
        const ImportPlan plan =
            planImport(*library_, QStringLiteral("librarytools"), this->csv(csv), *matchKeyFromName(key), machine);
        QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                     .arg(plan.count(Action::Added))
                     .arg(plan.count(Action::Updated))
                     .arg(plan.count(Action::Unchanged))
                     .arg(plan.count(Action::Refused)),
                 counts);
        QStringList reasons;
        for (const PlannedRow &r : plan.rows)
            if (r.action == Action::Refused)
                reasons << r.where + QStringLiteral(": ") + r.reason;
        QCOMPARE(reasons, refused);
        QCOMPARE(libraryRows(), before); // planning writes nothing
    }

    // The plan is written whole, in one go; refused rows stop it unless the valid
    // rows are asked for.
    void applyImport_data()
    {
        // validRowsOnly selects whether refused rows block the whole write. The after column holds
        // libraryRows output, and error holds the message expected from applyImport, or "" for
        // none.
        QTest::addColumn<bool>("validRowsOnly");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("error");
        // With one refused row and validRowsOnly false, nothing is written: both tools keep their
        // diameters, and the message gives the refused count.
        QTest::newRow("refused rows stop it")
            << false << QStringList{"1|End mill|6.0", "2|Drill|5.0"} << "Nothing was imported: 1 rows are refused";
        QTest::newRow("the valid rows") << true << QStringList{"1|End mill|6.0", "2|Drill|5.5", "9|New|1.0"} << "";
    }
    void applyImport()
    {
        QFETCH(bool, validRowsOnly);
        QFETCH(QStringList, after);
        QFETCH(QString, error);
        fillLibrary({"1|End mill|6|||", "2|Drill|5|||"});
        const ImportPlan plan =
            planImport(*library_, QStringLiteral("librarytools"),
                       csv("Tool,Dia,T_DESCRIPTION\n1,6,End mill\n2,5.5,\n9,1,New\n3,x,Bad\n"), MatchKey::Number, {});
        QCOMPARE(plan.summary(), QStringLiteral("1 added, 1 updated, 1 unchanged, 1 refused"));
        QCOMPARE(plan.details(), (QStringList{"line 2: unchanged", "line 3: updated (T_DIAMETER)", "line 4: added",
                                              "line 5: refused: T_DIAMETER: \"x\" is not a number"}));
        // Qualified with ToolExchange:: because this slot's own name, applyImport, hides the
        // namespace function.
        QCOMPARE(errorOf([&] { ToolExchange::applyImport(*library_, plan, validRowsOnly); }), error);
        // Diameters read back as "6.0" and "5.5" because they are stored as doubles.
        QCOMPARE(libraryRows(), after);
    }

    // Export then import into an empty library gives the same rows.
    void roundTrip_data()
    {
        // Each format is compared only on the columns it carries: tbl keeps number, description,
        // diameter and length; fctl adds type and flutes; csv adds flutes, vendor and memo.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("columns");
        QTest::newRow("csv") << "csv"
                             << "T_NUMBER, T_DESCRIPTION, T_DIAMETER, T_LENGTH, T_FLUTES, T_VENDOR, T_MEMO";
        QTest::newRow("tbl") << "tbl"
                             << "T_NUMBER, T_DESCRIPTION, T_DIAMETER, T_LENGTH";
        QTest::newRow("fctl") << "fctl"
                              << "T_NUMBER, T_DESCRIPTION, T_TOOL_TYPE, T_DIAMETER, T_LENGTH, T_FLUTES";
    }
    void roundTrip()
    {
        QFETCH(QString, format);
        QFETCH(QString, columns);
        library_->execute(QStringLiteral("delete from librarytools"));
        // The rows cover a comma inside a description, a memo with a newline, a comma and quotes,
        // an empty vendor, a NULL memo and a small diameter of 0.125, so quoting and empty values
        // all make the round trip.
        library_->executeNative(QStringLiteral(
            "insert into librarytools (T_NUMBER, T_DESCRIPTION, T_TOOL_TYPE, T_DIAMETER, T_LENGTH, T_FLUTES, T_VENDOR, "
            "T_MEMO, t_machine) values "
            "('1', 'End mill 6, carbide', 'endmill', 6, 50, 3, 'Acme', 'two\nlines, \"quoted\"', 'Mill'),"
            "('2', 'Drill 6.35', 'drill', 6.35, 86.5, 2, '', NULL, 'Mill'),"
            "('17', 'Chamfer', 'chamfer', 0.125, 60, 4, 'Brandt', 'x', 'Mill')"));
        const QStringList before = libraryRows(columns);
        // Limited to machine Mill, which all three rows are on.
        ExportRows rows = readLibraryRows(*library_, QStringLiteral("librarytools"), QStringLiteral("Mill"));
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("export.") + format);
        QStringList notes;
        if (format == QLatin1String("csv")) {
            // The streamed export writes exactly what the row-by-row writer writes.
            const QByteArray text = exportCsv(*library_, QStringLiteral("librarytools"), QStringLiteral("Mill"));
            QCOMPARE(text, writeCsv(rows));
            // Pairs a lower-case column name, a column that does not exist, and an empty title.
            // The check that follows only needs the streamed and the row-by-row writers to agree
            // on them and to count 3 rows.
            const QVector<QPair<QString, QString>> titled = {{QStringLiteral("t_memo"), QStringLiteral("Memo, long")},
                                                             {QStringLiteral("T_NUMBER"), QStringLiteral("Tool")},
                                                             {QStringLiteral("T_NOSUCH"), QStringLiteral("x")},
                                                             {QStringLiteral("T_LENGTH"), QString()}};
            int count = 0;
            QCOMPARE(exportCsv(*library_, QStringLiteral("librarytools"), {}, titled, &count),
                     writeCsv(readLibraryRows(*library_, QStringLiteral("librarytools"), {}, titled)));
            QCOMPARE(count, 3);
            // The file is written from the untitled export, so the import later sees plain column
            // names as headers.
            writeFiles({{file, text}});
        } else if (format == QLatin1String("tbl"))
            writeFiles({{file, writeToolTable(rows, {}, &notes)}});
        else
            writeFiles(writeFreeCad(rows, file, &notes));
        // Any note from a writer means a value could not be written as it was, so the round trip
        // would not be exact.
        QVERIFY2(notes.isEmpty(), qPrintable(notes.join(QLatin1Char('\n'))));
        // Emptied before the import so every read row is planned as added.
        library_->execute(QStringLiteral("delete from librarytools"));
        ReadOptions options;
        // Stating mm keeps every length as written and avoids the unit note for formats that do
        // not say their unit.
        options.fileUnit = Unit::Millimetre;
        ReadResult read = readFile(file, *formatFromName(format), options);
        // CSV headers are mapped by column name only, with no title hints; the other formats
        // already name their columns.
        if (format == QLatin1String("csv"))
            applyMapping(
                read, guessMapping(read.header, describeTable(*library_, QStringLiteral("librarytools")).columns, {}));
        const ImportPlan plan = planImport(*library_, QStringLiteral("librarytools"), read, MatchKey::Number, {});
        QCOMPARE(plan.summary(), QStringLiteral("3 added, 0 updated, 0 unchanged, 0 refused"));
        ToolExchange::applyImport(*library_, plan, false);
        // The comparison uses the same column list as the snapshot, so columns a format does not
        // carry are not compared.
        QCOMPARE(libraryRows(columns), before);
    }

    // Checks that a mapping survives conversion to text and back, and how headers are matched when
    // guessing.
    void csvMappingRemembered()
    {
        ColumnMapping mapping{{QStringLiteral("Tool"), QStringLiteral("T_NUMBER")},
                              {QStringLiteral("Dia"), QStringLiteral("T_DIAMETER")},
                              {QStringLiteral("Junk"), QString()}};
        // Headers appear in the order Dia, Junk, Tool, and a header mapped to nothing keeps its
        // entry as "Junk=".
        QCOMPARE(mappingToText(mapping), QStringLiteral("Dia=T_DIAMETER|Junk=|Tool=T_NUMBER"));
        QCOMPARE(mappingFromText(mappingToText(mapping)), mapping);
        // " dia " is trimmed and matched to the title hint "Dia" regardless of case, "t_number"
        // matches the column T_NUMBER regardless of case, and "Other" maps to nothing. The trimmed
        // form is the key in the result.
        QCOMPARE(guessMapping({QStringLiteral(" dia "), QStringLiteral("t_number"), QStringLiteral("Other")},
                              {QStringLiteral("T_NUMBER"), QStringLiteral("T_DIAMETER")},
                              {{QStringLiteral("T_DIAMETER"), QStringLiteral("Dia")}}),
                 (ColumnMapping{{QStringLiteral("dia"), QStringLiteral("T_DIAMETER")},
                                {QStringLiteral("t_number"), QStringLiteral("T_NUMBER")},
                                {QStringLiteral("Other"), QString()}}));
    }

    // A failed write of one file of an export puts back the files already written.
    void exportWholeOrNothing()
    {
        // a.fctb already exists with the text "old", so the test can check that an overwritten
        // file is put back.
        QTemporaryDir out;
        const QString first = out.filePath(QStringLiteral("a.fctb"));
        QFile old(first);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("lib.fctl"))); // a folder where the library goes
        // The third target is an existing directory, so that write fails after the first two files
        // have been written.
        const QString error = errorOf([&] {
            writeFiles({{first, "new"},
                        {out.filePath(QStringLiteral("b.fctb")), "new"},
                        {out.filePath(QStringLiteral("lib.fctl")), "{}"}});
        });
        // The error must name the file that could not be written.
        QVERIFY2(error.contains(QStringLiteral("lib.fctl")), qPrintable(error));
        // Reopens the same QFile by its path to read the restored contents.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        // A file that did not exist before the export is removed again.
        QVERIFY(!QFile::exists(out.filePath(QStringLiteral("b.fctb"))));
    }
};

// Runs the slots without a GUI application. The .moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestToolExchange)
#include "tst_toolexchange.moc"
