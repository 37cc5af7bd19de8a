/*
 * Reads the tables of a Jet 3 or Jet 4 database file into plain values. libmdb supplies table
 * definitions, row splitting and page access, but the data pages and long-value chains are walked
 * here. The Reader constructor opens the file, picks the Jet 3 character set, and reads the
 * MSysObjects catalogue through readRows, listing the objects and recording the definition page of
 * each user table in Private::tables. table() and readRows() look a table up by name in that list,
 * open its definition and free it before returning. readRows decodes each live row into one reused
 * vector of Value and follows moved-row pointers and memo or OLE chains, throwing JetError at any
 * bound that damage could break; text always ends up as UTF-8.
 */
#include "tools/jetreader.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <deque>
#include <iconv.h>
#include <mdbtools.h>

namespace verodan::jet {

namespace {

// Raw values of the Type column of MSysObjects.
enum : int {
    // Only these eight type values get a kind of their own in the constructor; any other value
    // becomes ObjectKind::Other.
    RawTable = 1,
    RawOdbcLink = 4,
    RawQuery = 5,
    RawLinkedTable = 6,
    RawForm = -32768,
    RawMacro = -32766,
    RawReport = -32764,
    RawModule = -32761,
};

// Flags in the row table of a data page. A deleted row keeps its bytes under 0x8000.
// A row that grew too big for its page moved to another page: its place holds a
// pointer (row number, then a 3-byte page number) flagged 0x4000, and the row itself
// sits on the other page flagged as deleted there. libmdb 1.0 reads these two flags
// the wrong way round (it returns deleted rows and loses moved ones), so the rows
// are walked here.
constexpr int RowDeleted = 0x8000;
constexpr int RowMoved = 0x4000;
// The low 13 bits of a row-table entry are the row's byte offset in the page. Masking strips both
// flags, so the target of a moved row, which carries the deleted flag on its own page, is still
// cracked at its true offset.
constexpr int RowOffsetMask = 0x1fff;

// Assembles the value byte by byte, so the result depends neither on the host's byte order nor on
// p being aligned.
quint32 le32(const unsigned char *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// Two little-endian halves; the cast keeps the bit pattern, so a Currency value with the top bit
// set comes out negative.
qint64 le64(const unsigned char *p)
{
    return qint64(quint64(le32(p)) | quint64(le32(p + 4)) << 32);
}

// Maps libmdb's column type codes to ColumnKind; any code not listed becomes Unknown, whose values
// readRows passes on as raw bytes.
ColumnKind kindOf(int type)
{
    switch (type) {
    case MDB_BOOL: return ColumnKind::Boolean;
    case MDB_BYTE: return ColumnKind::Byte;
    case MDB_INT: return ColumnKind::Integer;
    case MDB_LONGINT: return ColumnKind::Long;
    case MDB_MONEY: return ColumnKind::Currency;
    case MDB_FLOAT: return ColumnKind::Single;
    case MDB_DOUBLE: return ColumnKind::Double;
    case MDB_DATETIME: return ColumnKind::DateTime;
    case MDB_BINARY: return ColumnKind::Binary;
    case MDB_TEXT: return ColumnKind::Text;
    case MDB_OLE: return ColumnKind::Ole;
    case MDB_MEMO: return ColumnKind::Memo;
    case MDB_REPID: return ColumnKind::Guid;
    case MDB_NUMERIC: return ColumnKind::Decimal;
    case MDB_COMPLEX: return ColumnKind::Complex;
    default: return ColumnKind::Unknown;
    }
}

// Bytes a fixed-size value of the kind takes in a row.
int fixedSize(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Byte: return 1;
    case ColumnKind::Integer: return 2;
    case ColumnKind::Long:
    case ColumnKind::Single:
    case ColumnKind::Complex: return 4;
    case ColumnKind::Currency:
    case ColumnKind::Double:
    case ColumnKind::DateTime: return 8;
    case ColumnKind::Guid: return 16;
    case ColumnKind::Decimal: return 17;
    default: return 0;
    }
}

// The first three groups are stored little-endian and are printed byte-reversed, the last eight
// bytes in stored order: bytes 00 01 02 ... 0F print as {03020100-0504-0706-0809-0A0B0C0D0E0F}.
QString guidText(const unsigned char *p)
{
    return QString::asprintf("{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", p[3], p[2], p[1],
                             p[0], p[5], p[4], p[7], p[6], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
}

// A Jet 4 decimal: a sign byte, then a 96-bit magnitude as three little-endian
// 32-bit words, most significant first (the fourth word is unused). scale digits
// are after the point.
QByteArray decimalText(const unsigned char *p, int scale)
{
    quint32 words[3] = {le32(p + 9), le32(p + 5), le32(p + 1)}; // least significant first
    QByteArray digits;
    auto isZero = [&] { return words[0] == 0 && words[1] == 0 && words[2] == 0; };
    // Each pass divides the 96-bit number by 10 from the top word down, carrying the remainder
    // into the next word, and prepends the final remainder as the next lower digit; a magnitude of
    // 12345 yields 5, 4, 3, 2, 1.
    while (!isZero()) {
        quint64 rem = 0;
        for (int i = 2; i >= 0; --i) {
            const quint64 cur = (rem << 32) | words[i];
            words[i] = quint32(cur / 10);
            rem = cur % 10;
        }
        digits.prepend(char('0' + rem));
    }
    // A zero magnitude produces no digits in the loop, so it is written out here.
    if (digits.isEmpty())
        digits = "0";
    // Pads with zeros so a digit precedes the point, then drops trailing zeros and a bare point.
    // Magnitude 5 with scale 3 becomes 0005, then 0.005; magnitude 1200 with scale 2 becomes
    // 12.00, then 12.
    if (scale > 0) {
        while (digits.size() <= scale)
            digits.prepend('0');
        digits.insert(digits.size() - scale, '.');
        while (digits.endsWith('0'))
            digits.chop(1);
        if (digits.endsWith('.'))
            digits.chop(1);
    }
    // The sign is the top bit of the sign byte, and a value that prints as 0 never gets a minus
    // sign.
    if ((p[0] & 0x80) && digits != "0")
        digits.prepend('-');
    return digits;
}

class Iconv {
public:
    // cd_ stays iconv_t(-1) when iconv does not know the encoding; valid() reports that, and the
    // destructor then closes nothing.
    explicit Iconv(const QByteArray &from) { cd_ = iconv_open("UTF-8", from.constData()); }
    ~Iconv()
    {
        if (valid())
            iconv_close(cd_);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool valid() const { return cd_ != iconv_t(-1); }

    // Single-byte text to UTF-8; a byte the code page does not define becomes U+FFFD.
    void convert(const char *data, size_t size, QByteArray &out)
    {
        // Reserves three output bytes per input byte, which also covers the three-byte replacement
        // character written for a bad byte.
        out.resize(qsizetype(size * 3 + 4));
        char *in = const_cast<char *>(data);
        size_t inLeft = size;
        char *o = out.data();
        size_t outLeft = size_t(out.size());
        // Resets the converter's shift state, since one converter serves every value of the file.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            // A successful call has consumed all input. On a byte the code page lacks, iconv stops
            // before it, so the loop steps over that single byte, writes U+FFFD and resumes with
            // the rest.
            if (iconv(cd_, &in, &inLeft, &o, &outLeft) != size_t(-1))
                break;
            if (errno == E2BIG)
                break; // cannot happen: three bytes per input byte are reserved
            ++in;
            --inLeft;
            const char replacement[] = "\xEF\xBF\xBD";
            std::memcpy(o, replacement, 3);
            o += 3;
            outLeft -= 3;
        }
        // Shrinks the buffer to the bytes actually written.
        out.resize(o - out.data());
    }

private:
    iconv_t cd_ = iconv_t(-1);
};

} // namespace

QByteArray decodeJet4Text(const char *data, int size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    // Example of the compressed form: FF FE 41 42 00 3A 04 gives A and B, then the zero byte
    // switches to two-byte mode and 3A 04 gives U+043A.
    if (size >= 2 && p[0] == 0xff && p[1] == 0xfe) {
        // Compressed: single bytes are characters below 256; a zero byte switches
        // between single bytes and two-byte characters.
        QString text;
        text.reserve(size);
        bool compressed = true;
        for (int i = 2; i < size;) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                text.append(QChar(char16_t(p[i])));
                ++i;
            } else if (i + 1 < size) {
                text.append(QChar(char16_t(p[i] | p[i + 1] << 8)));
                i += 2;
            } else {
                break;
            }
        }
        return text.toUtf8();
    }
    // Plain UCS-2 little-endian; fast path for the common Latin text.
    const int chars = size / 2;
    // chars rounds down, so an odd trailing byte is ignored.
    QByteArray out;
    bool ascii = true;
    // When every character is below 0x80 the low bytes already are UTF-8 and are copied directly;
    // otherwise the whole value goes through QString.
    for (int i = 0; i < chars && ascii; ++i)
        ascii = p[2 * i + 1] == 0 && p[2 * i] < 0x80;
    if (ascii) {
        out.resize(chars);
        for (int i = 0; i < chars; ++i)
            out[i] = char(p[2 * i]);
        return out;
    }
    QString text(chars, Qt::Uninitialized);
    for (int i = 0; i < chars; ++i)
        text[i] = QChar(char16_t(p[2 * i] | p[2 * i + 1] << 8));
    return text.toUtf8();
}

// State shared by Reader's methods; it owns the libmdb handle, which the destructor closes.
struct Reader::Private {
    MdbHandle *mdb = nullptr;
    // Bounds every page count and long-value length in longValue and readRows.
    qint64 fileSize = 0;
    int version = 4;
    QString codePage;
    // Created only for Jet 3 files; text() uses it only when version is below 4.
    std::unique_ptr<Iconv> jet3;
    std::vector<ObjectInfo> objects;
    std::deque<MdbCatalogEntry> entries; // stable addresses: table definitions point at them
    // User tables from the catalogue with their entries; table() and readRows() search it by
    // exact, case-sensitive name.
    std::vector<std::pair<QString, MdbCatalogEntry *>> tables;
    // Reused buffer for the raw bytes of memo values before they are decoded as text.
    QByteArray scratch;

    ~Private()
    {
        if (mdb)
            mdb_close(mdb);
    }

    int pageSize() const { return int(mdb->fmt->pg_size); }

    // Jet 4 text is UCS-2 or its compressed form; Jet 3 text is single-byte in the chosen code
    // page.
    QByteArray text(const unsigned char *p, int size)
    {
        if (version >= 4)
            return decodeJet4Text(reinterpret_cast<const char *>(p), size);
        QByteArray out;
        jet3->convert(reinterpret_cast<const char *>(p), size_t(size), out);
        return out;
    }

    // Builds a minimal catalogue entry for mdb_read_table, pointing at the table definition on
    // page. e is zero-initialised, so unused name bytes stay zero, and the name is cut to
    // MDB_MAX_OBJ_NAME bytes. Each call appends an entry, and none is ever removed while the
    // Reader lives.
    MdbCatalogEntry *entry(const QString &name, unsigned long page)
    {
        MdbCatalogEntry e{};
        e.mdb = mdb;
        const QByteArray n = name.toUtf8().left(MDB_MAX_OBJ_NAME);
        std::memcpy(e.object_name, n.constData(), size_t(n.size()));
        e.object_type = MDB_TABLE;
        e.table_pg = page;
        entries.push_back(e);
        return &entries.back();
    }

    // Returns a definition whose columns are read; the caller must release it with
    // mdb_free_tabledef. When it throws, nothing is left to free.
    MdbTableDef *openTable(MdbCatalogEntry *e)
    {
        MdbTableDef *t = mdb_read_table(e);
        if (!t)
            throw JetError(QStringLiteral("table \"%1\": no table definition at page %2")
                               .arg(QString::fromUtf8(e->object_name))
                               .arg(e->table_pg));
        if (!mdb_read_columns(t)) {
            mdb_free_tabledef(t);
            throw JetError(
                QStringLiteral("table \"%1\": its columns cannot be read").arg(QString::fromUtf8(e->object_name)));
        }
        return t;
    }

    // Memo and OLE values: a 12-byte header in the row (length and flags, then the
    // page and row of the data), followed by the data itself when it is inline.
    void longValue(const unsigned char *field, int size, const QString &column, QByteArray &out)
    {
        // out is cleared first, so an empty field yields an empty value.
        out.clear();
        if (size == 0)
            return;
        if (size < MDB_MEMO_OVERHEAD)
            throw JetError(QStringLiteral("column \"%1\": damaged long value").arg(column));
        // The top two bits choose the storage and the lower 30 bits are the length. With
        // 0x80000000 the data follows the header in the row, with 0x40000000 it fills one row
        // elsewhere, and otherwise it is a chain of rows.
        const quint32 header = le32(field);
        const quint32 length = header & 0x3fffffff;
        if (header & 0x80000000) {
            out.append(reinterpret_cast<const char *>(field + MDB_MEMO_OVERHEAD), size - MDB_MEMO_OVERHEAD);
            return;
        }
        // A length beyond the file itself can only be damage.
        if (qint64(length) > qint64(fileSize))
            throw JetError(QStringLiteral("column \"%1\": long value of %2 bytes in a file of %3")
                               .arg(column)
                               .arg(length)
                               .arg(fileSize));
        // Names the row that holds the data; mdb_find_pg_row resolves it to a buffer and offset.
        // In a chain it is overwritten with the link to the next row.
        int pageRow = int(le32(field + 4));
        const bool singlePage = header & 0x40000000;
        if (!singlePage && (header & 0xc0000000) != 0)
            throw JetError(QStringLiteral("column \"%1\": damaged long value").arg(column));
        out.reserve(qsizetype(length));
        // Each page of a chain is visited at most once: a chain that loops is damage.
        const qint64 maxPages = fileSize / pageSize() + 1;
        for (qint64 visited = 0; pageRow != 0; ++visited) {
            if (visited > maxPages)
                throw JetError(QStringLiteral("column \"%1\": long value chain loops").arg(column));
            void *buf = nullptr;
            int off = 0;
            size_t len = 0;
            // The row must lie wholly inside one page before any of its bytes are read.
            if (mdb_find_pg_row(mdb, pageRow, &buf, &off, &len) != 0 || off < 0 || off + qint64(len) > pageSize())
                throw JetError(QStringLiteral("column \"%1\": long value on a missing page").arg(column));
            const auto *row = static_cast<const unsigned char *>(buf) + off;
            if (singlePage) {
                // A single-row value takes at most length bytes of its row.
                out.append(reinterpret_cast<const char *>(row), qsizetype(qMin<size_t>(len, length)));
                break;
            }
            // Each chain row starts with the 4-byte link to the next row, zero on the last,
            // followed by data; take never exceeds what length still needs.
            if (len < 4)
                throw JetError(QStringLiteral("column \"%1\": damaged long value page").arg(column));
            const size_t take = qMin<size_t>(len - 4, size_t(length) - size_t(out.size()));
            out.append(reinterpret_cast<const char *>(row + 4), qsizetype(take));
            pageRow = int(le32(row));
            if (quint32(out.size()) >= length)
                break;
        }
        // A chain that ends early, or a single row shorter than the header length, leaves out
        // short and is reported.
        if (quint32(out.size()) != length)
            throw JetError(QStringLiteral("column \"%1\": long value of %2 bytes holds %3")
                               .arg(column)
                               .arg(length)
                               .arg(out.size()));
    }
};

Reader::Reader(const QString &fileName, const QString &codePage) : d(std::make_unique<Private>())
{
    // The file size is taken up front and bounds every later chain and page walk.
    d->fileSize = QFileInfo(fileName).size();
    d->mdb = mdb_open(QFile::encodeName(fileName).constData(), MDB_NOFLAGS);
    if (!d->mdb)
        throw JetError(QStringLiteral("not a Jet database, or its first page is damaged"));
    // Anything other than Jet 3 is read with Jet 4 text and layout.
    d->version = d->mdb->f->jet_version == MDB_VER_JET3 ? 3 : 4;
    if (d->version == 3) {
        // With no codePage and a file that declares 1251, cp becomes CP1251. If iconv rejects the
        // name, CP1252 is used instead, but a codePage the caller named and iconv rejects is an
        // error.
        QString cp = codePage;
        if (cp.isEmpty() && d->mdb->f->code_page > 0)
            cp = QStringLiteral("CP%1").arg(d->mdb->f->code_page);
        d->jet3 = std::make_unique<Iconv>(cp.toLatin1());
        if (cp.isEmpty() || !d->jet3->valid()) {
            if (!codePage.isEmpty())
                throw JetError(QStringLiteral("unknown code page \"%1\"").arg(codePage));
            cp = QStringLiteral("CP1252");
            d->jet3 = std::make_unique<Iconv>(cp.toLatin1());
        }
        // Stays empty for Jet 4 files.
        d->codePage = cp;
    }

    // The catalogue is the table MSysObjects, whose definition is always on page 2.
    // It is read here rather than through libmdb's catalogue, which folds several
    // object types into one.
    MdbTableDef *t = d->openTable(d->entry(QStringLiteral("MSysObjects"), 2));
    // Only names and kinds are filled in, since readRows decodes values from the column kinds.
    TableInfo info;
    info.name = QStringLiteral("MSysObjects");
    // Columns are found by name, case-insensitively, so their position in the file does not
    // matter.
    int idCol = -1, nameCol = -1, typeCol = -1, flagsCol = -1;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        const auto *c = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        ColumnInfo ci;
        ci.name = QString::fromUtf8(c->name);
        ci.kind = kindOf(c->col_type);
        ci.jetType = c->col_type;
        ci.size = c->col_size;
        if (ci.name.compare(QLatin1String("Id"), Qt::CaseInsensitive) == 0)
            idCol = int(i);
        else if (ci.name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            nameCol = int(i);
        else if (ci.name.compare(QLatin1String("Type"), Qt::CaseInsensitive) == 0)
            typeCol = int(i);
        else if (ci.name.compare(QLatin1String("Flags"), Qt::CaseInsensitive) == 0)
            flagsCol = int(i);
        info.columns.push_back(ci);
    }
    info.declaredRows = t->num_rows;
    mdb_free_tabledef(t);
    if (idCol < 0 || nameCol < 0 || typeCol < 0 || flagsCol < 0)
        throw JetError(QStringLiteral("the catalogue (MSysObjects) lacks its columns"));
    // Every row counts towards catalogued, including rows skipped below for a null Name or Type.
    const qint64 catalogued = readRows(info, [&](const std::vector<Value> &row) {
        if (row[nameCol].null || row[typeCol].null)
            return;
        ObjectInfo o;
        o.name = QString::fromUtf8(row[nameCol].bytes);
        const qint64 type = row[typeCol].integer;
        const quint32 flags = quint32(row[flagsCol].integer);
        // A flag bit or an MSys name prefix marks a system object, which changes only the kind
        // given to tables and queries.
        const bool system = (flags & 0x80000002u) || o.name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive);
        switch (type) {
        case RawTable: o.kind = system ? ObjectKind::SystemTable : ObjectKind::Table; break;
        case RawOdbcLink:
        case RawLinkedTable: o.kind = ObjectKind::LinkedTable; break;
        case RawQuery: o.kind = system ? ObjectKind::Other : ObjectKind::Query; break;
        case RawForm: o.kind = ObjectKind::Form; break;
        case RawReport: o.kind = ObjectKind::Report; break;
        case RawMacro: o.kind = ObjectKind::Macro; break;
        case RawModule: o.kind = ObjectKind::Module; break;
        default: o.kind = ObjectKind::Other;
        }
        // Only user tables are recorded, with the low 24 bits of Id as their definition page.
        // table() and readRows() can therefore reach no system table other than MSysObjects.
        if (o.kind == ObjectKind::Table && !row[idCol].null)
            d->tables.emplace_back(o.name, d->entry(o.name, (unsigned long)(quint32(row[idCol].integer) & 0x00ffffff)));
        d->objects.push_back(o);
    });
    // A file cut short at a page boundary loses the catalogue's pages without a word
    // from libmdb, and would pass for a database without tables.
    if (catalogued != info.declaredRows)
        throw JetError(QStringLiteral("the catalogue (MSysObjects) counts %1 rows, %2 could be read")
                           .arg(info.declaredRows)
                           .arg(catalogued));
}

Reader::~Reader() = default;

int Reader::jetVersion() const
{
    return d->version;
}

QString Reader::codePage() const
{
    return d->codePage;
}

const std::vector<ObjectInfo> &Reader::objects() const
{
    return d->objects;
}

TableInfo Reader::table(const QString &name)
{
    MdbCatalogEntry *e = nullptr;
    // MSysObjects is matched case-insensitively and other names exactly; a later duplicate in
    // tables replaces an earlier match.
    if (name.compare(QLatin1String("MSysObjects"), Qt::CaseInsensitive) == 0)
        e = d->entry(name, 2);
    for (const auto &[n, entry] : d->tables)
        if (n == name)
            e = entry;
    if (!e)
        throw JetError(QStringLiteral("no table \"%1\"").arg(name));

    MdbTableDef *t = d->openTable(e);
    TableInfo info;
    info.name = name;
    info.declaredRows = t->num_rows;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        const auto *c = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        ColumnInfo ci;
        ci.name = QString::fromUtf8(c->name);
        ci.jetType = c->col_type;
        ci.kind = kindOf(c->col_type);
        ci.size = c->col_size;
        ci.autoNumber = c->is_long_auto;
        ci.precision = c->col_prec;
        ci.scale = c->col_scale;
        info.columns.push_back(ci);
    }
    // Index definitions follow the columns in the table definition.
    if (t->num_idxs > 0) {
        // mdb_read_indices fills t->indices; it is called only when the definition counts some
        // indices.
        mdb_read_indices(t);
        for (unsigned i = 0; t->indices && i < t->indices->len; ++i) {
            const auto *idx = static_cast<MdbIndex *>(g_ptr_array_index(t->indices, i));
            // An index of type 1 is taken as the primary key; a later one replaces an earlier one.
            if (idx->index_type != 1)
                continue;
            QStringList cols;
            for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
                // key_col_num is 1-based. A key that names no column leaves cols shorter than
                // num_keys, and that index is ignored.
                const int n = idx->key_col_num[k] - 1;
                if (n >= 0 && n < int(info.columns.size()))
                    cols << info.columns[size_t(n)].name;
            }
            if (cols.size() == int(idx->num_keys))
                info.primaryKey = cols;
        }
    }
    // Freed before mdb_read_pg below, which loads the definition page into mdb->pg_buf.
    mdb_free_tabledef(t);

    // The last number handed out sits after the row count in the definition's
    // first page (Jet 4 at 20, Jet 3 at 16).
    if (mdb_read_pg(d->mdb, e->table_pg) == d->mdb->fmt->pg_size && d->mdb->pg_buf[0] == 0x02)
        info.lastAutoNumber = qint64(le32(d->mdb->pg_buf + d->mdb->fmt->tab_num_rows_offset + 4));
    return info;
}

qint64 Reader::readRows(const TableInfo &info, const std::function<void(const std::vector<Value> &)> &onRow)
{
    // Same lookup as table(): info.name must be MSysObjects or a recorded user table.
    MdbCatalogEntry *e = nullptr;
    if (info.name.compare(QLatin1String("MSysObjects"), Qt::CaseInsensitive) == 0)
        e = d->entry(info.name, 2);
    for (const auto &[n, entry] : d->tables)
        if (n == info.name)
            e = entry;
    if (!e)
        throw JetError(QStringLiteral("no table \"%1\"").arg(info.name));

    MdbTableDef *t = d->openTable(e);
    // The guard frees the definition on every return and on every throw below.
    struct Free {
        MdbTableDef *t;
        ~Free() { mdb_free_tabledef(t); }
    } guard{t};
    // Values are matched to info.columns by position, so info must describe this table's current
    // definition.
    if (t->num_cols != info.columns.size())
        throw JetError(QStringLiteral("table \"%1\" changed while it was read").arg(info.name));

    MdbHandle *mdb = d->mdb;
    const int pageSize = d->pageSize();
    const int rowCountOffset = mdb->fmt->row_count_offset;
    std::vector<Value> values(t->num_cols);
    std::vector<MdbField> fields(t->num_cols);
    // The minimum byte count of each fixed-size column, checked per value in crackRow.
    std::vector<int> sizes(t->num_cols);
    for (unsigned i = 0; i < t->num_cols; ++i)
        sizes[i] = fixedSize(info.columns[i].kind);

    // Splits the row at start on the page in mdb->pg_buf into values.
    auto crackRow = [&](int start, size_t len, unsigned long pageNo) {
        // page is taken at call time. For a moved row, pg_buf then holds the target page, so
        // crackRow must run before the data page is read back.
        const unsigned char *page = mdb->pg_buf;
        const int n = mdb_crack_row(t, start, len, fields.data());
        if (n < 0)
            throw JetError(QStringLiteral("table \"%1\": damaged row on page %2").arg(info.name).arg(pageNo));
        for (unsigned i = 0; i < t->num_cols; ++i) {
            const MdbField &f = fields[i];
            const ColumnInfo &c = info.columns[i];
            Value &v = values[i];
            if (c.kind == ColumnKind::Boolean) {
                // A yes/no value is its null bit.
                v.null = false;
                v.integer = f.is_null ? 0 : 1;
                continue;
            }
            v.null = f.is_null;
            if (v.null)
                continue;
            // The value must lie inside both the page and the row's own span from start to start +
            // len.
            const int size = f.siz;
            if (f.start < 0 || size < 0 || f.start + size > pageSize || f.start < start
                || f.start + size > start + int(len))
                throw JetError(QStringLiteral("table \"%1\", column \"%2\": value outside its row on page %3")
                                   .arg(info.name, c.name)
                                   .arg(pageNo));
            const unsigned char *p = page + f.start;
            if (sizes[i] > 0 && size < sizes[i])
                throw JetError(QStringLiteral("table \"%1\", column \"%2\": damaged value on page %3")
                                   .arg(info.name, c.name)
                                   .arg(pageNo));
            switch (c.kind) {
            case ColumnKind::Byte: v.integer = p[0]; break;
            // Sign-extended: bytes FE FF give 0xFFFE, which becomes -2.
            case ColumnKind::Integer: v.integer = qint16(quint16(p[0] | p[1] << 8)); break;
            case ColumnKind::Long:
            case ColumnKind::Complex: v.integer = qint32(le32(p)); break;
            // The raw 64-bit count is kept; scaling to currency units is left to the caller.
            case ColumnKind::Currency: v.integer = le64(p); break;
            case ColumnKind::Single: {
                const quint32 bits = le32(p);
                // The stored bits are reinterpreted as an IEEE float via memcpy, not converted
                // numerically.
                float f32;
                std::memcpy(&f32, &bits, 4);
                v.real = f32;
                break;
            }
            case ColumnKind::Double:
            case ColumnKind::DateTime: {
                const quint64 bits = quint64(le64(p));
                std::memcpy(&v.real, &bits, 8);
                break;
            }
            case ColumnKind::Guid: v.bytes = guidText(p).toLatin1(); break;
            case ColumnKind::Decimal: v.bytes = decimalText(p, c.scale); break;
            case ColumnKind::Text: v.bytes = d->text(p, size); break;
            case ColumnKind::Memo:
                // Memo bytes are collected raw in scratch and then decoded as text; OLE values
                // stay raw bytes.
                d->longValue(p, size, c.name, d->scratch);
                v.bytes =
                    d->text(reinterpret_cast<const unsigned char *>(d->scratch.constData()), int(d->scratch.size()));
                break;
            case ColumnKind::Ole: d->longValue(p, size, c.name, v.bytes); break;
            case ColumnKind::Binary:
            case ColumnKind::Unknown:
            // Binary and unknown kinds are copied as they stand.
            default: v.bytes = QByteArray(reinterpret_cast<const char *>(p), size); break;
            }
        }
    };

    qint64 rows = 0;
    mdb_rewind_table(t);
    const qint64 maxPages = d->fileSize / pageSize + 1;
    qint64 pages = 0;
    // mdb_read_next_dpg loads each data page of the table into mdb->pg_buf in turn.
    while (mdb_read_next_dpg(t)) {
        if (++pages > maxPages)
            throw JetError(QStringLiteral("table \"%1\": its page list loops").arg(info.name));
        // The row table of 2-byte entries follows the count. With an offset of 12 on a 4096-byte
        // page, 2041 rows fit, while 2042 would run 2 bytes past the end.
        const int rowCount = mdb_get_int16(mdb->pg_buf, rowCountOffset);
        if (rowCount < 0 || rowCountOffset + 2 + rowCount * 2 > pageSize)
            throw JetError(QStringLiteral("table \"%1\": damaged data page %2").arg(info.name).arg(t->cur_phys_pg));
        // Saved because following a moved row loads other pages into the same buffer.
        const unsigned long dataPage = t->cur_phys_pg;
        for (int r = 0; r < rowCount; ++r) {
            int start = 0;
            size_t len = 0;
            // Entries libmdb cannot find, or of length 0, are skipped and not counted.
            if (mdb_find_row(mdb, r, &start, &len) != 0 || len == 0)
                continue;
            if (start & RowDeleted)
                continue;
            if (!(start & RowMoved)) {
                crackRow(start & RowOffsetMask, len, dataPage);
                ++rows;
                onRow(values);
                continue;
            }
            // Follow the pointer; the page of the row list is read back afterwards.
            unsigned long page = dataPage;
            // hops runs from 0 to 8 before the limit throws, so at most nine pointers are
            // followed.
            for (int hops = 0; start & RowMoved; ++hops) {
                if (hops > 8 || len < 4)
                    throw JetError(
                        QStringLiteral("table \"%1\": damaged row pointer on page %2").arg(info.name).arg(page));
                // The pointer's low byte is the row number and its upper 24 bits the page:
                // 0x00012305 is row 5 of page 291.
                const quint32 target = le32(mdb->pg_buf + (start & RowOffsetMask));
                page = target >> 8;
                // The target must be a full page whose first byte is 0x01 and whose owner field at
                // offset 4 is this table's definition page.
                if (qint64(page) > maxPages || mdb_read_pg(mdb, page) != pageSize || mdb->pg_buf[0] != 0x01
                    || mdb_get_int32(mdb->pg_buf, 4) != long(e->table_pg)
                    || mdb_find_row(mdb, int(target & 0xff), &start, &len) != 0 || len == 0)
                    throw JetError(
                        QStringLiteral("table \"%1\": a moved row is missing on page %2").arg(info.name).arg(page));
            }
            crackRow(start & RowOffsetMask, len, page);
            ++rows;
            onRow(values);
            // Reloads the data page, because mdb_find_row for the next r reads the row table in
            // mdb->pg_buf.
            if (mdb_read_pg(mdb, dataPage) != pageSize)
                throw JetError(
                    QStringLiteral("table \"%1\": page %2 cannot be read again").arg(info.name).arg(dataPage));
        }
    }
    // The number of rows passed to onRow; deleted and skipped entries are not included.
    return rows;
}

} // namespace verodan::jet
