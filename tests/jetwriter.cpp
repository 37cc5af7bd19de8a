/*
 * Builds a Jet 3 or Jet 4 database image in memory and writes it to a file. Writer lays out pages
 * in a File: first the header, an empty page, the catalogue's definition page and one definition
 * page per table; RowPages then appends data, long-value and map pages as rows arrive. packRow
 * packs each row, encodeText encodes its text, and longValue places large values on the shared
 * long-value pages. writeTable fills each definition in only after its rows are placed, and
 * writeHeader encrypts the header block last.
 */
#include "tests/jetwriter.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <iconv.h>

namespace jetwriter {

namespace {

// The Writer constructor sets Jet 4 to 4096-byte pages with the row count at 0x0c, and every other
// version to 2048-byte pages with it at 0x08.
struct Format {
    int version;
    int pageSize;
    int rowCountOffset; // data pages: where the row count and the row table start
    bool jet4() const { return version == 4; }
};

// put16 and put32 overwrite little-endian bytes at positions that must already exist; append16 and
// append32 grow the array instead.
void put16(QByteArray &b, int at, int v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}

void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

void append16(QByteArray &b, int v)
{
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

void append32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// XORs data in place with the RC4 keystream of key, so a second call with the same key restores
// it; keyLength must be above zero.
void rc4(const unsigned char *key, int keyLength, unsigned char *data, int length)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = (unsigned char)i;
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + key[i % keyLength] + s[i]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xff];
    }
}

// Text, Memo, Ole and Binary go in a row's variable part; every other type gets a fixed slot.
bool isFixed(Type t)
{
    return t != Type::Text && t != Type::Memo && t != Type::Ole && t != Type::Binary;
}

int fixedSize(Type t)
{
    switch (t) {
    // A Boolean has no slot: packRow keeps its value in the row's null mask.
    case Type::Boolean: return 0;
    case Type::Byte: return 1;
    case Type::Integer: return 2;
    case Type::Long:
    case Type::Single: return 4;
    case Type::Currency:
    case Type::Double:
    case Type::DateTime: return 8;
    case Type::Guid: return 16;
    default: return 0;
    }
}

// Owns all pages in file order; a page's number is its index, and newPage appends a zero-filled
// page.
class File {
public:
    explicit File(const Format &f) : f(f) {}
    int newPage()
    {
        pages.push_back(QByteArray(f.pageSize, '\0'));
        return int(pages.size()) - 1;
    }
    Format f;
    std::vector<QByteArray> pages;
};

// Pages that hold rows: data pages of a table, long-value pages, usage-map pages.
class RowPages {
public:
    RowPages(File &file, quint32 owner, bool lval = false) : file_(file), owner_(owner), lval_(lval) {}

    // Adds a row; returns its page and row number as a data pointer (page << 8 | row).
    quint32 add(const QByteArray &row, int flags = 0)
    {
        const Format &f = file_.f;
        auto headerEnd = [&](int rows) { return f.rowCountOffset + 2 + 2 * rows; };
        // A new page starts when there is none yet, when 255 rows already sit on this one (the row
        // number must fit the low byte of the pointer), or when the row plus one more table entry
        // would reach the header. Rows fill the page downwards from its end while the row table
        // grows upwards.
        if (page_ < 0 || rows_ >= 255 || top_ - row.size() < headerEnd(rows_ + 1))
            startPage();
        // On a fresh page this only fails for rows longer than largestRow, which fit no page at
        // all.
        if (top_ - row.size() < headerEnd(rows_ + 1))
            qFatal("jetwriter: row of %d bytes does not fit a page", int(row.size()));
        QByteArray &p = file_.pages[size_t(page_)];
        top_ -= int(row.size());
        std::memcpy(p.data() + top_, row.constData(), size_t(row.size()));
        // Each row-table entry is the row's start offset, with any flag bits ORed in; page offsets
        // stay below 0x1000, so 0x4000 and 0x8000 never collide with them.
        put16(p, f.rowCountOffset + 2 + 2 * rows_, top_ | flags);
        ++rows_;
        put16(p, f.rowCountOffset, rows_);
        // Offset 2 holds the free bytes left between the row table and the lowest row.
        put16(p, 2, top_ - headerEnd(rows_));
        // The third row on page 7, for example, gives 7 << 8 | 2 = 0x702.
        return quint32(page_) << 8 | quint32(rows_ - 1);
    }
    const std::vector<int> &pages() const { return pages_; }
    // Alone on a fresh page a row may reach headerEnd(1), so it can hold pageSize - rowCountOffset
    // - 4 bytes: 4080 for Jet 4.
    int largestRow() const { return file_.f.pageSize - file_.f.rowCountOffset - 4; }

private:
    void startPage()
    {
        page_ = file_.newPage();
        pages_.push_back(page_);
        rows_ = 0;
        top_ = file_.f.pageSize;
        QByteArray &p = file_.pages[size_t(page_)];
        p[0] = 0x01;
        p[1] = 0x01;
        // Long-value pages carry the tag "LVAL" at offset 4; other row pages carry the number of
        // the definition page that owns them.
        if (lval_)
            std::memcpy(p.data() + 4, "LVAL", 4);
        else
            put32(p, 4, owner_);
    }

    File &file_;
    quint32 owner_;
    bool lval_;
    int page_ = -1;
    int rows_ = 0;
    int top_ = 0;
    std::vector<int> pages_;
};

class Writer {
public:
    // Only Jet 3 opens iconv, converting UTF-8 into the code page named "CP" plus codePage; a code
    // page iconv does not know stops the run with qFatal.
    explicit Writer(const Database &db)
        : db_(db), file_(Format{db.jetVersion, db.jetVersion == 4 ? 4096 : 2048, db.jetVersion == 4 ? 0x0c : 0x08}),
          lval_(file_, 0, true)
    {
        if (db.jetVersion == 3) {
            const QByteArray cp = "CP" + QByteArray::number(db.codePage);
            toCodePage_ = iconv_open(cp.constData(), "UTF-8");
            if (toCodePage_ == iconv_t(-1))
                qFatal("jetwriter: no code page %s", cp.constData());
        }
    }
    ~Writer()
    {
        if (toCodePage_ != iconv_t(-1))
            iconv_close(toCodePage_);
    }

    QByteArray build()
    {
        const Format &f = file_.f;
        file_.newPage(); // 0: database definition
        file_.newPage(); // 1: global usage map, not read
        // The catalogue and table definition pages are taken before any rows are written, so their
        // numbers are known both as catalogue ids and as owners of the data pages.
        const int catalogPage = file_.newPage();
        std::vector<int> tdefPages;
        for (size_t i = 0; i < db_.tables.size(); ++i)
            tdefPages.push_back(file_.newPage());

        // The catalogue: one row per object.
        Table catalog;
        catalog.name = QStringLiteral("MSysObjects");
        catalog.compressText = false;
        catalog.columns = {{QStringLiteral("Id"), Type::Long},
                           {QStringLiteral("ParentId"), Type::Long},
                           {QStringLiteral("Name"), Type::Text, false, 128},
                           {QStringLiteral("Type"), Type::Integer},
                           {QStringLiteral("Flags"), Type::Long},
                           {QStringLiteral("LvProp"), Type::Ole}};
        const qint64 tablesFolder = 0x0f000001;
        auto object = [&](qint64 id, const QString &name, qint64 type, qint64 flags) {
            // Only the first five columns get values; packRow fills the cells that are not given,
            // LvProp here, with Cell{}.
            catalog.rows.push_back({{id, tablesFolder, name, type, flags}});
        };
        // The catalogue and each table use their definition page as id; queries and linked tables
        // have no pages and get ids counting up from 0x100.
        object(catalogPage, catalog.name, 1, qint64(qint32(0x80000000)));
        for (size_t i = 0; i < db_.tables.size(); ++i)
            object(tdefPages[i], db_.tables[i].name, 1, 0);
        qint64 id = 0x100;
        for (const QString &q : db_.queries)
            object(id++, q, 5, 0);
        for (const QString &l : db_.linkedTables)
            object(id++, l, 6, 0);
        writeTable(catalog, catalogPage, true);
        for (size_t i = 0; i < db_.tables.size(); ++i)
            writeTable(db_.tables[i], tdefPages[i], false);

        // writeHeader encrypts part of page 0, so nothing may write to that page after it.
        writeHeader();
        QByteArray out;
        out.reserve(qsizetype(file_.pages.size()) * f.pageSize);
        for (const QByteArray &p : file_.pages)
            out += p;
        return out;
    }

private:
    // Jet 3 text goes through iconv into a buffer of twice the UTF-8 size plus 4. The null call
    // first resets the converter's shift state, so one string cannot affect the next. Jet 4 text
    // is UTF-16LE, or the compressed form when compress is set.
    QByteArray encodeText(const QString &s, bool compress)
    {
        QByteArray out;
        if (!file_.f.jet4()) {
            const QByteArray utf8 = s.toUtf8();
            out.resize(utf8.size() * 2 + 4);
            char *in = const_cast<char *>(utf8.constData());
            size_t inLeft = size_t(utf8.size());
            char *o = out.data();
            size_t outLeft = size_t(out.size());
            iconv(toCodePage_, nullptr, nullptr, nullptr, nullptr);
            if (iconv(toCodePage_, &in, &inLeft, &o, &outLeft) == size_t(-1))
                qFatal("jetwriter: text not in code page %d", db_.codePage);
            out.resize(o - out.data());
            return out;
        }
        // In the compressed form a zero byte switches width, so a character whose low byte is zero
        // would be misread; such text, and empty text, stays uncompressed.
        bool compressible = compress && !s.isEmpty();
        for (QChar c : s)
            if ((c.unicode() & 0xff) == 0)
                compressible = false;
        if (!compressible) {
            for (QChar c : s)
                append16(out, c.unicode());
            return out;
        }
        // A zero byte switches between one-byte and two-byte characters.
        out.append(char(0xff)).append(char(0xfe));
        // For example, "ab", U+4E2D, "c" encodes as ff fe 61 62 00 2d 4e 00 63.
        bool single = true;
        for (QChar c : s) {
            const bool fits = c.unicode() < 0x100;
            if (fits != single) {
                out.append('\0');
                single = fits;
            }
            if (single)
                out.append(char(c.unicode()));
            else
                append16(out, c.unicode());
        }
        return out;
    }

    // The 12-byte long-value header, with the data inline or on long-value pages.
    QByteArray longValue(const QByteArray &data)
    {
        QByteArray field(12, '\0');
        // Up to 64 bytes follow the header inline, with 0x80000000 set on the length. Data that
        // fits one long-value row goes there, with 0x40000000 set and its pointer at offset 4.
        // Larger data becomes a chain with neither bit set, and the pointer names the first piece.
        if (data.size() <= 64) {
            put32(field, 0, quint32(data.size()) | 0x80000000u);
            return field + data;
        }
        // Each piece starts with a 4-byte pointer to the next piece, so a full piece is exactly
        // largestRow bytes.
        const int chunk = lval_.largestRow() - 4;
        if (data.size() <= lval_.largestRow()) {
            put32(field, 0, quint32(data.size()) | 0x40000000u);
            put32(field, 4, lval_.add(data));
            return field;
        }
        // A chain, written from its end so that every piece knows the next.
        quint32 next = 0;
        for (qsizetype end = data.size(); end > 0;) {
            // With chunk 4076 (Jet 4), 10000 bytes are written as pieces 8152..10000, 4076..8152
            // and 0..4076; the pointer stored last belongs to the piece starting at 0, and the
            // final piece points to 0.
            const qsizetype begin = ((end - 1) / chunk) * chunk;
            QByteArray piece;
            append32(piece, next);
            piece += data.mid(begin, end - begin);
            next = lval_.add(piece);
            end = begin;
        }
        put32(field, 0, quint32(data.size()));
        put32(field, 4, next);
        return field;
    }

    // A row holds the column count (2 bytes in Jet 4, 1 in Jet 3), the fixed slots in column order
    // and the variable data. When there are variable columns, the end-of-data offset, their start
    // offsets (last column first) and their count follow. The null mask comes last, with one bit
    // per column, set when a value is present.
    QByteArray packRow(const Table &t, const std::vector<Cell> &cells)
    {
        const bool jet4 = file_.f.jet4();
        const int n = int(t.columns.size());
        QByteArray row;
        if (jet4)
            append16(row, n);
        else
            row.append(char(n));
        const int countSize = int(row.size());
        int fixedBytes = 0;
        for (const Column &c : t.columns)
            if (isFixed(c.type))
                fixedBytes += fixedSize(c.type);
        row.append(QByteArray(fixedBytes, '\0'));
        QByteArray mask((n + 7) / 8, '\0');
        std::vector<int> varOffsets;
        int fixedAt = countSize;
        for (int i = 0; i < n; ++i) {
            const Column &c = t.columns[size_t(i)];
            // Cells missing at the end of a short row are taken as Cell{}.
            const Cell &v = i < int(cells.size()) ? cells[size_t(i)] : Cell{};
            const bool null = std::holds_alternative<std::monostate>(v);
            if (c.type == Type::Boolean) {
                if (!null && std::get<bool>(v))
                    mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
                continue;
            }
            if (!null)
                mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
            if (isFixed(c.type)) {
                const int at = fixedAt;
                fixedAt += fixedSize(c.type);
                // A null fixed value keeps its zeroed slot, and fixedAt still advances, so later
                // slots stay at the offsets the definition gives them.
                if (null)
                    continue;
                switch (c.type) {
                case Type::Byte: row[at] = char(std::get<qint64>(v)); break;
                case Type::Integer: put16(row, at, int(std::get<qint64>(v))); break;
                case Type::Long: put32(row, at, quint32(std::get<qint64>(v))); break;
                // The qint64 is stored as it is, low word first.
                case Type::Currency: {
                    const quint64 u = quint64(std::get<qint64>(v));
                    put32(row, at, quint32(u));
                    put32(row, at + 4, quint32(u >> 32));
                    break;
                }
                case Type::Single: {
                    // Single narrows the double to a float before storing its bits.
                    const float fl = float(std::get<double>(v));
                    quint32 bits;
                    std::memcpy(&bits, &fl, 4);
                    put32(row, at, bits);
                    break;
                }
                case Type::Double:
                case Type::DateTime: {
                    const double d = std::get<double>(v);
                    quint64 bits;
                    std::memcpy(&bits, &d, 8);
                    put32(row, at, quint32(bits));
                    put32(row, at + 4, quint32(bits >> 32));
                    break;
                }
                case Type::Guid: {
                    const QByteArray g = std::get<QByteArray>(v);
                    // Up to 16 bytes are copied; a shorter value leaves the rest zero.
                    std::memcpy(row.data() + at, g.constData(), size_t(qMin<qsizetype>(16, g.size())));
                    break;
                }
                default: break;
                }
                continue;
            }
            // Null variable values still get an offset, equal to the next one's, so each variable
            // column has an entry.
            varOffsets.push_back(int(row.size()));
            if (null)
                continue;
            switch (c.type) {
            case Type::Text: row += encodeText(std::get<QString>(v), t.compressText); break;
            case Type::Memo: row += longValue(encodeText(std::get<QString>(v), t.compressText)); break;
            case Type::Ole: row += longValue(std::get<QByteArray>(v)); break;
            case Type::Binary: row += std::get<QByteArray>(v); break;
            default: break;
            }
        }
        // With a Long and the text "ab" in Jet 4: count 2 bytes, slot 4, text at 6 to 10, then eod
        // 10, offset 6, count 1 and a 1-byte mask, 17 bytes in all.
        if (!varOffsets.empty()) {
            const int eod = int(row.size());
            if (jet4) {
                append16(row, eod);
                for (auto it = varOffsets.rbegin(); it != varOffsets.rend(); ++it)
                    append16(row, *it);
                append16(row, int(varOffsets.size()));
            } else {
                // Jet 3 stores these offsets in single bytes, so the finished row, offsets and
                // mask included, has to stay under 256 bytes.
                if (row.size() + qsizetype(varOffsets.size()) + 2 + mask.size() > 255)
                    qFatal("jetwriter: Jet 3 rows are kept below 256 bytes");
                row.append(char(eod));
                for (auto it = varOffsets.rbegin(); it != varOffsets.rend(); ++it)
                    row.append(char(*it));
                row.append(char(varOffsets.size()));
            }
        }
        row += mask;
        return row;
    }

    // The length prefix counts encoded bytes: 2 bytes in Jet 4, 1 in Jet 3. Names are never
    // compressed.
    QByteArray nameBytes(const QString &name)
    {
        QByteArray b;
        if (file_.f.jet4()) {
            const QByteArray text = encodeText(name, false);
            append16(b, int(text.size()));
            b += text;
        } else {
            const QByteArray text = encodeText(name, false);
            b.append(char(text.size()));
            b += text;
        }
        return b;
    }

    // Rows are placed first, so that the page list, the live row count and the highest autonumber
    // are known when the definition is built; the definition is then spread over tdefPage and any
    // continuation pages.
    void writeTable(const Table &t, int tdefPage, bool system)
    {
        const Format &f = file_.f;
        RowPages data(file_, quint32(tdefPage));
        RowPages moved(file_, quint32(tdefPage));
        qint64 live = 0, maxAuto = 0;
        // maxAuto is the highest integer held in an autonumber column, or 0; it is used unless
        // lastAutoNumber is given.
        for (const Row &r : t.rows) {
            for (size_t i = 0; i < t.columns.size() && i < r.cells.size(); ++i)
                if (t.columns[i].autoNumber && std::holds_alternative<qint64>(r.cells[i]))
                    maxAuto = std::max(maxAuto, std::get<qint64>(r.cells[i]));
            const QByteArray row = packRow(t, r.cells);
            // live counts Normal and Moved rows; Deleted rows are stored but not counted.
            switch (r.state) {
            case RowState::Normal:
                data.add(row);
                ++live;
                break;
            case RowState::Deleted: data.add(row, 0x8000); break;
            case RowState::Moved: {
                // The row lives on another page of the table, flagged deleted there;
                // its place holds a pointer to it.
                const quint32 target = moved.add(row, 0x8000);
                QByteArray pointer;
                append32(pointer, target);
                data.add(pointer, 0x4000);
                ++live;
                break;
            }
            }
        }

        // Usage map (every data page of the table) and an empty free-space map.
        std::vector<int> pages = data.pages();
        pages.insert(pages.end(), moved.pages().begin(), moved.pages().end());
        // For pages 5, 6 and 9: first is 5, the map is 5 + 4 / 8 + 1 = 6 bytes, and byte 5 gets
        // bits 0, 1 and 4 (0x13). A table with no rows gets a map with no bits set.
        std::sort(pages.begin(), pages.end());
        const int first = pages.empty() ? 0 : pages.front();
        const int last = pages.empty() ? 0 : pages.back();
        QByteArray usage(5 + (last - first) / 8 + 1, '\0');
        put32(usage, 1, quint32(first));
        for (int p : pages)
            usage[5 + (p - first) / 8] = char(usage[5 + (p - first) / 8] | (1 << ((p - first) % 8)));
        QByteArray freeMap(5 + 1, '\0');
        put32(freeMap, 1, quint32(first));
        // Both maps are rows on a page of their own, and the definition stores their pointers.
        RowPages maps(file_, quint32(tdefPage));
        const quint32 usageRow = maps.add(usage);
        const quint32 freeRow = maps.add(freeMap);

        // The table definition.
        const bool jet4 = f.jet4();
        const int n = int(t.columns.size());
        int vars = 0;
        for (const Column &c : t.columns)
            vars += isFixed(c.type) ? 0 : 1;
        // A primary key gives the table one index; without one it has none.
        const int realIdx = t.primaryKey.isEmpty() ? 0 : 1;
        QByteArray d(jet4 ? 63 : 43, '\0');
        d[0] = 0x02;
        d[1] = 0x01;
        if (!jet4) {
            d[2] = 'V';
            d[3] = 'C';
        }
        const int rowsAt = jet4 ? 16 : 12;
        // A negative declaredRows or lastAutoNumber means the counted value is used.
        put32(d, rowsAt, quint32(t.declaredRows >= 0 ? t.declaredRows : live));
        put32(d, rowsAt + 4, quint32(t.lastAutoNumber >= 0 ? t.lastAutoNumber : maxAuto));
        if (jet4)
            d[24] = 0x01;
        const int typeAt = jet4 ? 40 : 20;
        d[typeAt] = char(system ? 0x53 : 0x4e);
        put16(d, typeAt + 1, n);
        put16(d, typeAt + 3, vars);
        put16(d, typeAt + 5, n);
        put32(d, typeAt + 7, quint32(realIdx));
        put32(d, typeAt + 11, quint32(realIdx));
        put32(d, typeAt + 15, usageRow);
        put32(d, typeAt + 19, freeRow);
        // One zeroed entry per index, 12 bytes in Jet 4 or 8 in Jet 3.
        for (int i = 0; i < realIdx; ++i)
            d += QByteArray(jet4 ? 12 : 8, '\0');
        // fixedAt is a column's byte offset within the fixed part, after the count; varAt is its
        // index among variable columns. For Long, Text and Double these give fixed 0, variable 0
        // and fixed 4.
        int fixedAt = 0, varAt = 0;
        for (int i = 0; i < n; ++i) {
            const Column &c = t.columns[size_t(i)];
            const bool fixed = isFixed(c.type);
            QByteArray e(jet4 ? 25 : 18, '\0');
            e[0] = char(c.type);
            const int numAt = jet4 ? 5 : 1;
            put16(e, numAt, i);
            put16(e, numAt + 2, fixed ? 0 : varAt);
            put16(e, numAt + 4, i);
            if (c.type == Type::Text || c.type == Type::Memo)
                put16(e, numAt + 6, 0x409);
            const int flagsAt = jet4 ? 15 : 13;
            e[flagsAt] = char((fixed ? 0x01 : 0) | 0x02 | (c.autoNumber ? 0x04 : 0));
            if (jet4 && t.compressText && (c.type == Type::Text || c.type == Type::Memo))
                e[16] = 0x01;
            put16(e, jet4 ? 21 : 14, fixed ? fixedAt : 0);
            // Text reserves maxChars times the bytes per character, Binary 255; Memo and Ole get 0
            // from fixedSize.
            const int size = c.type == Type::Text     ? c.maxChars * (jet4 ? 2 : 1)
                             : c.type == Type::Binary ? 255
                                                      : fixedSize(c.type);
            put16(e, jet4 ? 23 : 16, size);
            if (fixed)
                fixedAt += fixedSize(c.type);
            else
                ++varAt;
            d += e;
        }
        for (const Column &c : t.columns)
            d += nameBytes(c.name);
        if (realIdx) {
            QByteArray r(jet4 ? 52 : 39, '\0');
            const int colsAt = jet4 ? 4 : 0;
            // An index has ten 3-byte column slots; unused slots, and key names matching no
            // column, hold 0xffff. When several columns share a name, the last one wins.
            for (int k = 0; k < 10; ++k) {
                int col = 0xffff;
                if (k < t.primaryKey.size())
                    for (int i = 0; i < n; ++i)
                        if (t.columns[size_t(i)].name == t.primaryKey[k])
                            col = i;
                put16(r, colsAt + 3 * k, col);
                r[colsAt + 3 * k + 2] = 0x01;
            }
            r[colsAt + 38] = 0x01; // unique
            d += r;
            QByteArray l(jet4 ? 28 : 20, '\0');
            const int relAt = jet4 ? 13 : 9;
            put32(l, relAt, 0xffffffffu);
            l[jet4 ? 23 : 19] = 0x01; // primary key
            d += l;
            d += nameBytes(QStringLiteral("PrimaryKey"));
        }
        append16(d, 0xffff);
        // The total length goes in only after the 0xffff terminator is appended.
        put32(d, 8, quint32(d.size()));

        // Spread over the first page and continuation pages.
        const int page = f.pageSize;
        QByteArray &firstPage = file_.pages[size_t(tdefPage)];
        std::memcpy(firstPage.data(), d.constData(), size_t(qMin<qsizetype>(d.size(), page)));
        int previous = tdefPage;
        // The first page takes the first pageSize bytes; each continuation page keeps an 8-byte
        // header and takes pageSize - 8 more, and the previous page's offset 4 is set to link it.
        // A 5000-byte Jet 4 definition needs one continuation holding 904 bytes.
        for (qsizetype at = page; at < d.size(); at += page - 8) {
            const int p = file_.newPage();
            QByteArray &cont = file_.pages[size_t(p)];
            cont[0] = 0x02;
            cont[1] = 0x01;
            std::memcpy(cont.data() + 8, d.constData() + at, size_t(qMin<qsizetype>(d.size() - at, page - 8)));
            put32(file_.pages[size_t(previous)], 4, quint32(p));
            previous = p;
        }
    }

    void writeHeader()
    {
        const Format &f = file_.f;
        QByteArray &p = file_.pages[0];
        p[0] = 0x00;
        p[1] = 0x01;
        std::memcpy(p.data() + 4, f.jet4() ? "Standard Jet DB" : "Standard Jet DB", 15);
        p[0x14] = char(f.jet4() ? 1 : 0);
        // The block from 0x18 is stored encrypted with a fixed key; in clear it holds
        // the code page at 0x3c and a database key of 0 (no page encryption).
        put16(p, 0x3c, db_.codePage);
        const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
        rc4(key, 4, reinterpret_cast<unsigned char *>(p.data()) + 0x18, f.jet4() ? 128 : 126);
    }

    const Database &db_;
    File file_;
    RowPages lval_;
    iconv_t toCodePage_ = iconv_t(-1);
};

} // namespace

QByteArray build(const Database &db)
{
    // Each call builds the image from scratch with a fresh Writer.
    return Writer(db).build();
}

bool writeFile(const QString &fileName, const Database &db)
{
    QFile f(fileName);
    // The file is truncated before the image is built. The result is true only when every byte was
    // written; build itself reports failures through qFatal.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = build(db);
    return f.write(bytes) == bytes.size();
}

} // namespace jetwriter
