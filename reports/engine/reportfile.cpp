/*
 * Reads and writes report definitions as XML. parseReport first checks the raw bytes for valid
 * UTF-8 and a report root element; then a Reader walks the document in one pass of
 * QXmlStreamReader, building the Report band by band and element by element. An Attributes object
 * per tag makes every attribute be asked for, or the parse fails. Every problem is thrown as a
 * ParseFailure carrying a line, or -1 for file-wide messages, and caught only in parseReport,
 * which turns it into error text and an empty result. writeReport goes the other way, leaving out
 * attributes whose values match what the reader falls back to.
 */
#include "reports/engine/reportfile.h"
#include "reports/engine/regularfile.h"
#include "reports/engine/savefile.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace report {

// Paper size in millimetres, portrait first; landscape swaps the sides, so Letter landscape gives
// 279.4 by 215.9. Custom paper uses customSize as stored, which the reader keeps between 10 and
// MaxLength.
QSizeF PageSetup::sizeMm() const
{
    QSizeF s = paper == Paper::A4 ? QSizeF(210, 297) : paper == Paper::Letter ? QSizeF(215.9, 279.4) : customSize;
    return landscape ? s.transposed() : s;
}

namespace {

// The value the root element's format attribute must carry; readRoot treats any other value as a
// file of another kind, and writeReport always writes it.
const QString FormatName = QStringLiteral("verodan-report");
// Larger files are not reports; refusing them keeps a stray file from eating memory.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
// Bounds every number read: element positions run from -MaxLength to MaxLength, margins and most
// sizes from 0.
constexpr double MaxLength = 5000; // mm, any position or size

// Thrown by every check in the reader and caught only in parseReport; a line of -1 means the
// message already names the file and is shown without a line number.
struct ParseFailure {
    qint64 line;
    QString message;
};

// Where the first byte that is not UTF-8 stands, or -1. Strict: no overlong forms, no
// surrogates, nothing above U+10FFFF.
qsizetype firstInvalidUtf8(const QByteArray &data)
{
    // Read as unsigned bytes so the range comparisons below hold whatever the signedness of char.
    const auto *b = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // more is the count of continuation bytes the lead byte announces.
        int more = 0;
        unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the second byte
        // Lead bytes C0 and C1 could only start overlong two-byte forms, so two-byte leads begin
        // at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            // After E0 the second byte must be at least A0, so no three-byte form is overlong;
            // after ED it stops at 9F, so no surrogate is encoded.
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            // After F0 the second byte must be at least 90 to avoid overlong four-byte forms;
            // after F4 at most 8F, to stay at or below U+10FFFF.
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            // F5 and above, and stray continuation bytes 80 to BF, cannot lead a sequence.
            return i;
        }
        // A sequence cut off by the end of the data fails here: for a two-byte lead at the last
        // index, i + 1 equals n.
        if (i + more >= n || b[i + 1] < lo || b[i + 1] > hi)
            return i;
        // Third and fourth bytes need only be plain continuation bytes; the tight bounds matter
        // for the second byte alone.
        for (int k = 2; k <= more; ++k)
            if (b[i + k] < 0x80 || b[i + k] > 0xBF)
                return i;
        // Example: "é" as C3 A9 advances i by 2.
        i += more + 1;
    }
    return -1;
}

// The XML declaration's encoding, lower case; empty when none is declared.
QByteArray declaredEncoding(const QByteArray &data)
{
    // Only a declaration at the very first byte counts; with a byte-order mark in front the result
    // is empty and the caller treats the file as UTF-8.
    if (!data.startsWith("<?xml"))
        return {};
    const qsizetype end = data.indexOf("?>");
    // Without "?>" only the first 200 bytes are searched for the encoding.
    const QByteArray decl = data.left(end < 0 ? 200 : end);
    const qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return {};
    // Skips the eight letters of "encoding", then blanks and the equals sign. Example: encoding =
    // 'UTF-8' yields "utf-8".
    qsizetype q = at + 8;
    while (q < decl.size() && (decl[q] == ' ' || decl[q] == '=' || decl[q] == '\t'))
        ++q;
    if (q >= decl.size() || (decl[q] != '"' && decl[q] != '\''))
        return {};
    // The closing quote must match the opening one; without one the result is empty, as if nothing
    // were declared.
    const qsizetype close = decl.indexOf(decl[q], q + 1);
    return close < 0 ? QByteArray() : decl.mid(q + 1, close - q - 1).toLower();
}

// Whether the file opens with the root element of a report of ours, read byte by byte:
// a damaged report is then told apart from a file of another kind even where the XML
// reader gives up before the root element.
bool opensAsReport(const QByteArray &data)
{
    // Skips a UTF-8 byte-order mark.
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Steps over leading whitespace, processing instructions and comments; anything else, a
    // DOCTYPE included, ends the loop and must be the root tag.
    for (;;) {
        while (i < data.size() && QChar::isSpace(uchar(data[i])))
            ++i;
        const QByteArrayView rest = QByteArrayView(data).sliced(i);
        const char *close = rest.startsWith("<?") ? "?>" : rest.startsWith("<!--") ? "-->" : nullptr;
        if (!close)
            break;
        const qsizetype end = data.indexOf(close, i);
        // An unterminated comment or instruction means no root element can follow.
        if (end < 0)
            return false;
        i = end + qsizetype(qstrlen(close));
    }
    // The root must be exactly "<report" followed by a blank, '>' or '/', so "<reports" is
    // refused; the size test keeps data[i + 7] in bounds.
    if (!QByteArrayView(data).sliced(i).startsWith("<report") || i + 7 >= data.size()
        || !(QChar::isSpace(uchar(data[i + 7])) || data[i + 7] == '>' || data[i + 7] == '/'))
        return false;
    const qsizetype end = data.indexOf('>', i);
    // Takes the start tag up to its first '>', or the rest of the data, and looks for the format
    // attribute in either quote style, with no blanks around the '='.
    const QByteArray tag = data.mid(i, end < 0 ? -1 : end - i);
    return tag.contains("format=\"verodan-report\"") || tag.contains("format='verodan-report'");
}

// The tag name of each kind of element a band may hold, built once on first use; readBand looks
// tags up here and writeElement maps back.
const QHash<QString, ElementKind> &elementKinds()
{
    static const QHash<QString, ElementKind> kinds{
        {QStringLiteral("label"), ElementKind::Label},
        {QStringLiteral("field"), ElementKind::Field},
        {QStringLiteral("expression"), ElementKind::Expression},
        {QStringLiteral("memo"), ElementKind::Memo},
        {QStringLiteral("image"), ElementKind::Image},
        {QStringLiteral("line"), ElementKind::Line},
        {QStringLiteral("rect"), ElementKind::Rect},
    };
    return kinds;
}

// Reverse lookup in the same table, so reading and writing share one spelling per kind.
QString elementTag(ElementKind kind)
{
    return elementKinds().key(kind);
}

// The attributes of one element; every attribute must be taken by the reader, so a
// misspelt one is an error rather than silently ignored.
class Attributes {
public:
    // Copies the tag name and attributes at construction, while the stream reader still stands on
    // this start tag; keys are qualified names, so a prefixed attribute never matches a plain one.
    Attributes(const QXmlStreamReader &xml, qint64 line) : line_(line)
    {
        const QXmlStreamAttributes attrs = xml.attributes();
        tag_ = xml.name().toString();
        for (const QXmlStreamAttribute &a : attrs)
            values_.insert(a.qualifiedName().toString(), a.value().toString());
    }
    const QString &tag() const { return tag_; }
    qint64 line() const { return line_; }
    bool has(const QString &name) const { return values_.contains(name); }

    // Reports at the element's own line rather than where the stream reader has got to.
    [[noreturn]] void fail(const QString &message) const { throw ParseFailure{line_, message}; }

    // Every getter marks its name used whether or not the attribute is present, so finish
    // complains only about attributes no getter asked for.
    QString text(const QString &name, const QString &fallback = {})
    {
        used_.insert(name);
        return values_.value(name, fallback);
    }
    // An attribute that is present but empty passes; callers that need content trim and test it
    // themselves.
    QString required(const QString &name)
    {
        if (!has(name))
            fail(QStringLiteral("<%1> needs the attribute %2").arg(tag_, name));
        return text(name);
    }
    // Parsed in the C locale, so "12.5" works whatever the user's locale and "12,5" fails;
    // surrounding blanks are trimmed. NaN and infinity are refused before the range test. Example:
    // margin-left="6000" against a maximum of 5000 fails as out of range.
    double number(const QString &name, double fallback, double min, double max)
    {
        if (!has(name)) {
            used_.insert(name);
            return fallback;
        }
        const QString v = text(name);
        bool ok = false;
        const double d = QLocale::c().toDouble(v.trimmed(), &ok);
        if (!ok || !std::isfinite(d))
            fail(QStringLiteral("%1=\"%2\" is not a number").arg(name, v));
        if (d < min || d > max)
            fail(QStringLiteral("%1=\"%2\" is out of range (%3 to %4)").arg(name, v).arg(min).arg(max));
        return d;
    }
    // The fallback 0 is never returned: required has already failed when the attribute is absent.
    double requiredNumber(const QString &name, double min, double max)
    {
        required(name);
        return number(name, 0, min, max);
    }
    // Only the lower-case words are accepted; "True" or "1" fail.
    bool boolean(const QString &name, bool fallback)
    {
        if (!has(name)) {
            used_.insert(name);
            return fallback;
        }
        const QString v = text(name);
        if (v == QLatin1String("true"))
            return true;
        if (v == QLatin1String("false"))
            return false;
        fail(QStringLiteral("%1=\"%2\" must be true or false").arg(name, v));
    }
    // Takes any text QColor::fromString accepts, such as "#ff0000" or "red"; "none" is accepted
    // only where noneAllowed, and gives an invalid QColor, which writeElement leaves out.
    QColor color(const QString &name, const QColor &fallback, bool noneAllowed)
    {
        if (!has(name)) {
            used_.insert(name);
            return fallback;
        }
        const QString v = text(name);
        if (noneAllowed && v == QLatin1String("none"))
            return {};
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            fail(QStringLiteral("%1=\"%2\" is not a colour").arg(name, v));
        return c;
    }
    // Matches the text exactly, letter case included, against the option names; the failure
    // message lists them all in the given order.
    template <class E>
    E choice(const QString &name, E fallback, const QList<std::pair<QString, E>> &options)
    {
        if (!has(name)) {
            used_.insert(name);
            return fallback;
        }
        const QString v = text(name);
        QStringList names;
        for (const auto &o : options) {
            if (o.first == v)
                return o.second;
            names << o.first;
        }
        fail(QStringLiteral("%1=\"%2\" must be one of: %3").arg(name, v, names.join(QStringLiteral(", "))));
    }
    // Must run after the last getter; an attribute no getter asked about fails here, e.g. can-grow
    // misspelt as cangrow.
    void finish() const
    {
        for (auto it = values_.cbegin(); it != values_.cend(); ++it)
            if (!used_.contains(it.key()))
                fail(QStringLiteral("<%1> has no attribute %2").arg(tag_, it.key()));
    }

private:
    QString tag_;
    qint64 line_;
    QHash<QString, QString> values_;
    QSet<QString> used_;
};

// Reads one report in a single forward pass. Each read method is entered with the stream on its
// start tag and leaves it past the matching end tag, so the methods nest as the elements do.
class Reader {
public:
    Reader(const QByteArray &data, const QString &file) : data_(data), xml_(data), file_(file) {}

    Report read()
    {
        Report r;
        r.fileName = file_;
        readRoot(r);
        return r;
    }
    qint64 line() const { return xml_.lineNumber(); }

private:
    [[noreturn]] void fail(const QString &message) const { throw ParseFailure{xml_.lineNumber(), message}; }

    // A truncated file gets its own plain message; every other stream error is passed on in the
    // stream reader's words.
    void checkXmlError()
    {
        if (xml_.hasError()) {
            if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                fail(QStringLiteral("the file ends too early"));
            fail(xml_.errorString());
        }
    }

    // Moves to the next child element of the current one; false at its end tag.
    bool nextChild()
    {
        // Whitespace between tags is allowed; any other text, a DOCTYPE or an unresolved entity
        // fails. Comments and processing instructions fall to the default case and are skipped.
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement: return true;
            case QXmlStreamReader::EndElement: return false;
            case QXmlStreamReader::Characters:
                if (!xml_.isWhitespace())
                    fail(QStringLiteral("unexpected text \"%1\"").arg(xml_.text().left(40).toString()));
                break;
            case QXmlStreamReader::DTD: fail(QStringLiteral("document type declarations are not allowed"));
            case QXmlStreamReader::EntityReference:
                fail(QStringLiteral("unknown entity &%1;").arg(xml_.name().toString()));
            default: break;
            }
        }
        // Reaching the end inside an element means a stream error or input that stopped before the
        // end tag; both end in a failure, so the function never falls off its end.
        checkXmlError();
        fail(QStringLiteral("the file ends too early"));
    }

    void readRoot(Report &r)
    {
        // Anything that is not our XML, an old binary report above all, gets the same
        // plain answer rather than a parser message about byte 1.
        const QString notReport = QStringLiteral("%1 is not a report file of this program").arg(file_);
        // Skips whatever comes before the root: declaration, comments, whitespace.
        while (!xml_.atEnd()) {
            const auto t = xml_.readNext();
            if (t == QXmlStreamReader::StartElement)
                break;
            if (t == QXmlStreamReader::DTD)
                fail(QStringLiteral("document type declarations are not allowed"));
            if (t == QXmlStreamReader::Characters && !xml_.isWhitespace())
                throw ParseFailure{-1, notReport};
        }
        // A stream error before the root is shown in the parser's words only when the raw bytes
        // still open like a report; otherwise the plain not-a-report answer below is given.
        if (xml_.hasError() && opensAsReport(data_))
            checkXmlError();
        if (xml_.hasError() || !xml_.isStartElement() || xml_.name() != QLatin1String("report"))
            throw ParseFailure{-1, notReport};
        Attributes a(xml_, xml_.lineNumber());
        // format is read with text, so a missing one compares as empty and the file is taken for
        // another kind.
        if (a.text(QStringLiteral("format")) != FormatName)
            throw ParseFailure{-1, notReport};
        const QString versionText = a.required(QStringLiteral("version"));
        bool ok = false;
        const int version = versionText.toInt(&ok);
        // Example: version="0" or "1.5" fails here at the root's line; a version above
        // FormatVersion is refused below with a file-wide message.
        if (!ok || version < 1)
            a.fail(QStringLiteral("version=\"%1\" is not a format version").arg(versionText));
        if (version > FormatVersion)
            throw ParseFailure{
                -1, QStringLiteral(
                        "%1 was written by a newer version of the program (report format %2; this one reads up to %3)")
                        .arg(file_)
                        .arg(version)
                        .arg(FormatVersion)};
        r.title = a.text(QStringLiteral("title"));
        // finish runs before any child is read, so a stray root attribute fails at the root's
        // line.
        a.finish();

        // Children may come in any order; page and the single bands are limited to one each, while
        // query, group and subdetail repeat and keep file order.
        bool pageSeen = false;
        while (nextChild()) {
            const QString tag = xml_.name().toString();
            if (tag == QLatin1String("page")) {
                if (pageSeen)
                    fail(QStringLiteral("<page> appears twice"));
                pageSeen = true;
                readPage(r.page);
            } else if (tag == QLatin1String("query")) {
                readQuery(r);
            } else if (tag == QLatin1String("title")) {
                readSingleBand(r.titleBand, BandKind::Title);
            } else if (tag == QLatin1String("page-header")) {
                readSingleBand(r.pageHeader, BandKind::PageHeader);
            } else if (tag == QLatin1String("column-header")) {
                readSingleBand(r.columnHeader, BandKind::ColumnHeader);
            } else if (tag == QLatin1String("group")) {
                readGroup(r);
            } else if (tag == QLatin1String("detail")) {
                readSingleBand(r.detail, BandKind::Detail);
            } else if (tag == QLatin1String("subdetail")) {
                readSubDetail(r);
            } else if (tag == QLatin1String("summary")) {
                readSingleBand(r.summary, BandKind::Summary);
            } else if (tag == QLatin1String("page-footer")) {
                readSingleBand(r.pageFooter, BandKind::PageFooter);
            } else {
                fail(QStringLiteral("<%1> is not a part of a report").arg(tag));
            }
        }
        // Nothing but comments may follow the report element.
        while (!xml_.atEnd()) {
            const auto t = xml_.readNext();
            if (t == QXmlStreamReader::StartElement || (t == QXmlStreamReader::Characters && !xml_.isWhitespace()))
                fail(QStringLiteral("unexpected content after </report>"));
        }
        checkXmlError();
        // Checked only after the whole body is read, since groups may come before the detail band
        // in the file.
        if (!r.groups.isEmpty() && !r.detail)
            throw ParseFailure{r.groups.first().line, QStringLiteral("a group needs a <detail> band to break")};
        // Example: Letter portrait is 215.9 mm wide, so left and right margins of 110 each, 220 in
        // all, fail.
        const QSizeF size = r.page.sizeMm();
        if (r.page.margins.left() + r.page.margins.right() >= size.width()
            || r.page.margins.top() + r.page.margins.bottom() >= size.height())
            throw ParseFailure{-1, QStringLiteral("%1: the margins leave no room on the page").arg(file_)};
    }

    // Defaults are Letter, portrait and 10 mm margins.
    void readPage(PageSetup &p)
    {
        Attributes a(xml_, xml_.lineNumber());
        p.paper = a.choice(QStringLiteral("paper"), Paper::Letter,
                           {{QStringLiteral("Letter"), Paper::Letter},
                            {QStringLiteral("A4"), Paper::A4},
                            {QStringLiteral("Custom"), Paper::Custom}});
        p.landscape = a.choice(QStringLiteral("orientation"), false,
                               {{QStringLiteral("portrait"), false}, {QStringLiteral("landscape"), true}});
        // width and height are demanded for Custom paper and refused for the fixed sizes, whose
        // dimensions come from sizeMm.
        if (p.paper == Paper::Custom) {
            p.customSize = QSizeF(a.requiredNumber(QStringLiteral("width"), 10, MaxLength),
                                  a.requiredNumber(QStringLiteral("height"), 10, MaxLength));
        } else if (a.has(QStringLiteral("width")) || a.has(QStringLiteral("height"))) {
            a.fail(QStringLiteral("width and height belong to paper=\"Custom\" only"));
        }
        p.margins = QMarginsF(a.number(QStringLiteral("margin-left"), 10, 0, MaxLength),
                              a.number(QStringLiteral("margin-top"), 10, 0, MaxLength),
                              a.number(QStringLiteral("margin-right"), 10, 0, MaxLength),
                              a.number(QStringLiteral("margin-bottom"), 10, 0, MaxLength));
        a.finish();
        // The page element must be empty; the call also steps past its end tag.
        if (nextChild())
            fail(QStringLiteral("<page> holds no elements"));
    }

    void readQuery(Report &r)
    {
        Attributes a(xml_, xml_.lineNumber());
        Query q;
        q.line = int(a.line());
        // Names are trimmed and compared without letter case, so "Orders" and "orders" count as
        // duplicates.
        q.name = a.required(QStringLiteral("name")).trimmed();
        if (q.name.isEmpty())
            a.fail(QStringLiteral("a query needs a name"));
        for (const Query &other : std::as_const(r.queries))
            if (other.name.compare(q.name, Qt::CaseInsensitive) == 0)
                a.fail(QStringLiteral("the query %1 is defined twice").arg(q.name));
        a.finish();
        // The query's text content is its SQL; a child element inside fails, and surrounding
        // blanks are trimmed. Stream errors met while reading it are raised by the next line.
        q.sql = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
        checkXmlError();
        if (q.sql.isEmpty())
            a.fail(QStringLiteral("the query %1 has no SQL text").arg(q.name));
        r.queries << q;
    }

    void readSingleBand(std::optional<Band> &slot, BandKind kind)
    {
        if (slot)
            fail(QStringLiteral("<%1> appears twice").arg(xml_.name().toString()));
        slot = readBand(kind);
    }

    // Attributes are read only for the band kinds that use them, so e.g. source on a summary band,
    // never asked for, fails in finish.
    Band readBand(BandKind kind)
    {
        Attributes a(xml_, xml_.lineNumber());
        Band b;
        b.kind = kind;
        b.line = int(a.line());
        // Height is required but may be 0.
        b.height = a.requiredNumber(QStringLiteral("height"), 0, MaxLength);
        b.canGrow = a.boolean(QStringLiteral("can-grow"), false);
        b.pageBreakBefore = a.boolean(QStringLiteral("page-break-before"), false);
        b.pageBreakAfter = a.boolean(QStringLiteral("page-break-after"), false);
        if (kind == BandKind::PageHeader || kind == BandKind::PageFooter)
            b.onFirstPage = a.boolean(QStringLiteral("on-first-page"), true);
        if (kind == BandKind::Detail)
            b.source = a.text(QStringLiteral("source")).trimmed();
        a.finish();
        // Each child must be one of the element tags; the table lookup gives its kind.
        while (nextChild()) {
            const QString tag = xml_.name().toString();
            const auto it = elementKinds().constFind(tag);
            if (it == elementKinds().cend())
                fail(QStringLiteral("<%1> is not an element a band can hold").arg(tag));
            b.elements << readElement(*it);
        }
        return b;
    }

    // A group holds only its expression and optional header and footer; the demand for a detail
    // band to break is checked at the end of readRoot.
    void readGroup(Report &r)
    {
        Attributes a(xml_, xml_.lineNumber());
        Group g;
        g.line = int(a.line());
        g.expression = a.required(QStringLiteral("expression"));
        a.finish();
        while (nextChild()) {
            const QString tag = xml_.name().toString();
            if (tag == QLatin1String("header"))
                readSingleBand(g.header, BandKind::GroupHeader);
            else if (tag == QLatin1String("footer"))
                readSingleBand(g.footer, BandKind::GroupFooter);
            else
                fail(QStringLiteral("<%1> does not belong in a <group>").arg(tag));
        }
        r.groups << g;
    }

    void readSubDetail(Report &r)
    {
        Attributes a(xml_, xml_.lineNumber());
        SubDetail s;
        s.line = int(a.line());
        // name is optional and kept as written; source is trimmed and must not be empty.
        s.name = a.text(QStringLiteral("name"));
        s.source = a.required(QStringLiteral("source")).trimmed();
        if (s.source.isEmpty())
            a.fail(QStringLiteral("a subdetail needs a source"));
        // master defaults to the main detail band.
        s.master = a.choice(QStringLiteral("master"), SubDetail::Master::Detail,
                            {{QStringLiteral("detail"), SubDetail::Master::Detail},
                             {QStringLiteral("report"), SubDetail::Master::Report}});
        s.printIfEmpty = a.boolean(QStringLiteral("print-if-empty"), false);
        a.finish();
        // The detail band is collected into a local optional so readSingleBand can catch a second
        // one, and its absence is reported after the loop.
        std::optional<Band> detail;
        while (nextChild()) {
            const QString tag = xml_.name().toString();
            if (tag == QLatin1String("header"))
                readSingleBand(s.header, BandKind::SubHeader);
            else if (tag == QLatin1String("detail"))
                readSingleBand(detail, BandKind::SubDetail);
            else if (tag == QLatin1String("footer"))
                readSingleBand(s.footer, BandKind::SubFooter);
            else
                fail(QStringLiteral("<%1> does not belong in a <subdetail>").arg(tag));
        }
        // The missing-band error points at the subdetail's own line.
        if (!detail)
            throw ParseFailure{s.line, QStringLiteral("the subdetail on %1 has no <detail> band").arg(s.source)};
        s.detail = *detail;
        r.subDetails << s;
    }

    // Only the first dot is checked, and it needs text on both sides. Example: "Orders.Total"
    // passes, ".Total" and "Orders." fail, and "a.b.c" passes.
    static QString checkedField(Attributes &a, const QString &value)
    {
        const int dot = value.indexOf(QLatin1Char('.'));
        if (dot <= 0 || dot == value.size() - 1)
            a.fail(QStringLiteral("field=\"%1\" must read Source.Field").arg(value));
        return value;
    }

    // Which attributes are asked for depends on the kind, so an attribute meant for another kind
    // stays unused and fails in finish.
    Element readElement(ElementKind kind)
    {
        Attributes a(xml_, xml_.lineNumber());
        Element e;
        e.kind = kind;
        e.line = int(a.line());
        e.name = a.text(QStringLiteral("name"));
        const double x = a.number(QStringLiteral("x"), 0, -MaxLength, MaxLength);
        const double y = a.number(QStringLiteral("y"), 0, -MaxLength, MaxLength);
        const bool isLine = kind == ElementKind::Line;
        // A line's width and height may be negative, down to -MaxLength; every other kind needs
        // both, from 0 up.
        const double w = isLine ? a.number(QStringLiteral("width"), 0, -MaxLength, MaxLength)
                                : a.requiredNumber(QStringLiteral("width"), 0, MaxLength);
        const double h = isLine ? a.number(QStringLiteral("height"), 0, -MaxLength, MaxLength)
                                : a.requiredNumber(QStringLiteral("height"), 0, MaxLength);
        e.rect = QRectF(x, y, w, h);

        const bool textual = isTextual(kind);
        // Where the content comes from: exactly one source per kind.
        int sources = 0;
        // An attribute counts as a source whenever it is present, even empty, so text="" on a memo
        // is a valid source.
        auto take = [&](const QString &name, QString &into) {
            if (a.has(name)) {
                into = a.text(name);
                ++sources;
            }
        };
        switch (kind) {
        // Label, field and expression elements have one fixed source, which must be present.
        case ElementKind::Label:
            e.text = a.required(QStringLiteral("text"));
            ++sources;
            break;
        case ElementKind::Field:
            e.field = checkedField(a, a.required(QStringLiteral("field")));
            ++sources;
            break;
        case ElementKind::Expression:
            e.expression = a.required(QStringLiteral("expr"));
            ++sources;
            break;
        case ElementKind::Memo:
            take(QStringLiteral("text"), e.text);
            take(QStringLiteral("field"), e.field);
            take(QStringLiteral("expr"), e.expression);
            break;
        case ElementKind::Image:
            take(QStringLiteral("file"), e.file);
            take(QStringLiteral("field"), e.field);
            take(QStringLiteral("expr"), e.expression);
            break;
        // Lines and rects have no content; setting sources to 1 passes the check, and any text,
        // field or expr given to them fails later in finish.
        case ElementKind::Line:
        case ElementKind::Rect: sources = 1; break;
        }
        // Example: a memo with both text and field, or with neither, fails here.
        if (sources != 1)
            a.fail(QStringLiteral("<%1> needs exactly one of %2")
                       .arg(a.tag(), kind == ElementKind::Image ? QStringLiteral("file, field, expr")
                                                                : QStringLiteral("text, field, expr")));
        // A memo or image field gets the same Source.Field check; for a field element it runs a
        // second time, to the same result.
        if (!e.field.isEmpty())
            checkedField(a, e.field);

        if (textual) {
            if (kind != ElementKind::Label)
                e.format = a.text(QStringLiteral("format"));
            // Falls back to the family a fresh Element holds; an empty or blank family fails.
            e.font.family = a.text(QStringLiteral("font-family"), e.font.family);
            if (e.font.family.trimmed().isEmpty())
                a.fail(QStringLiteral("font-family is empty"));
            // Font size must lie between 1 and 500 points.
            e.font.size = a.number(QStringLiteral("font-size"), e.font.size, 1, 500);
            e.font.bold = a.boolean(QStringLiteral("bold"), false);
            e.font.italic = a.boolean(QStringLiteral("italic"), false);
            e.font.underline = a.boolean(QStringLiteral("underline"), false);
            e.valign = a.choice(QStringLiteral("valign"), VAlign::Top,
                                {{QStringLiteral("top"), VAlign::Top},
                                 {QStringLiteral("middle"), VAlign::Middle},
                                 {QStringLiteral("bottom"), VAlign::Bottom}});
        }
        // Text defaults to left alignment and images to center, the same defaults writeElement
        // leaves out.
        if (textual || kind == ElementKind::Image)
            e.align = a.choice(QStringLiteral("align"), textual ? HAlign::Left : HAlign::Center,
                               {{QStringLiteral("left"), HAlign::Left},
                                {QStringLiteral("center"), HAlign::Center},
                                {QStringLiteral("right"), HAlign::Right}});
        // Images take no colour and lines no background, so those attributes fail on them.
        if (kind != ElementKind::Image)
            e.color = a.color(QStringLiteral("color"), Qt::black, false);
        if (kind != ElementKind::Line)
            e.background = a.color(QStringLiteral("background"), QColor(), true);
        if (textual || kind == ElementKind::Image) {
            // simplified collapses runs of blanks, so splitting on single spaces yields clean
            // words. "all" must stand alone; a repeated side is accepted. An empty frame attribute
            // fails, being neither "none" nor a side.
            const QString frame = a.text(QStringLiteral("frame"), QStringLiteral("none")).simplified();
            if (frame == QLatin1String("all")) {
                e.frame.left = e.frame.top = e.frame.right = e.frame.bottom = true;
            } else if (frame != QLatin1String("none")) {
                for (const QString &side : frame.split(QLatin1Char(' '))) {
                    if (side == QLatin1String("left"))
                        e.frame.left = true;
                    else if (side == QLatin1String("top"))
                        e.frame.top = true;
                    else if (side == QLatin1String("right"))
                        e.frame.right = true;
                    else if (side == QLatin1String("bottom"))
                        e.frame.bottom = true;
                    else
                        a.fail(QStringLiteral("frame=\"%1\": sides are left, top, right, bottom, or all, or none")
                                   .arg(frame));
                }
            }
            // Frame width and colour are read even when no side is set.
            e.frame.width = a.number(QStringLiteral("frame-width"), 0.5, 0, 50);
            e.frame.color = a.color(QStringLiteral("frame-color"), Qt::black, false);
        }
        if (kind == ElementKind::Line || kind == ElementKind::Rect)
            e.penWidth = a.number(QStringLiteral("pen-width"), 0.5, 0, 50);
        a.finish();
        // Elements must be empty; the call also steps past the end tag.
        if (nextChild())
            fail(QStringLiteral("<%1> holds no elements").arg(a.tag()));
        return e;
    }

    // Only a reference: the bytes handed to parseReport must outlive the Reader, and readRoot
    // looks at them again through opensAsReport after the stream reader fails.
    const QByteArray &data_;
    QXmlStreamReader xml_;
    QString file_;
};

// --- writing ---

QString num(double v)
{
    // Twelve significant digits: 215.9 prints as "215.9" and 10 as "10".
    return QString::number(v, 'g', 12);
}

// Attributes are written only where they differ from what readElement falls back to; the content
// attribute follows the exactly-one rule the reader checks.
void writeElement(QXmlStreamWriter &w, const Element &e)
{
    w.writeStartElement(elementTag(e.kind));
    if (!e.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), e.name);
    w.writeAttribute(QStringLiteral("x"), num(e.rect.x()));
    w.writeAttribute(QStringLiteral("y"), num(e.rect.y()));
    w.writeAttribute(QStringLiteral("width"), num(e.rect.width()));
    w.writeAttribute(QStringLiteral("height"), num(e.rect.height()));
    const bool textual = isTextual(e.kind);
    // A label always writes text, even empty, since the reader requires it; a memo writes text
    // only when it has no field or expression.
    if (e.kind == ElementKind::Label || (e.kind == ElementKind::Memo && e.field.isEmpty() && e.expression.isEmpty()))
        w.writeAttribute(QStringLiteral("text"), e.text);
    if (!e.field.isEmpty())
        w.writeAttribute(QStringLiteral("field"), e.field);
    if (!e.expression.isEmpty())
        w.writeAttribute(QStringLiteral("expr"), e.expression);
    // An image with neither field nor expression writes file, empty or not, so it still has the
    // one source the reader demands.
    if (e.kind == ElementKind::Image && e.field.isEmpty() && e.expression.isEmpty())
        w.writeAttribute(QStringLiteral("file"), e.file);
    if (textual) {
        if (!e.format.isEmpty() && e.kind != ElementKind::Label)
            w.writeAttribute(QStringLiteral("format"), e.format);
        // Compared with a default-constructed ElementFont; only differences are written.
        const ElementFont def;
        if (e.font.family != def.family)
            w.writeAttribute(QStringLiteral("font-family"), e.font.family);
        if (e.font.size != def.size)
            w.writeAttribute(QStringLiteral("font-size"), num(e.font.size));
        if (e.font.bold)
            w.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
        if (e.font.italic)
            w.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
        if (e.font.underline)
            w.writeAttribute(QStringLiteral("underline"), QStringLiteral("true"));
        // Top is the reader's default, so only middle or bottom is written.
        if (e.valign != VAlign::Top)
            w.writeAttribute(QStringLiteral("valign"),
                             e.valign == VAlign::Middle ? QStringLiteral("middle") : QStringLiteral("bottom"));
    }
    if (textual || e.kind == ElementKind::Image) {
        const HAlign def = textual ? HAlign::Left : HAlign::Center;
        if (e.align != def)
            w.writeAttribute(QStringLiteral("align"), e.align == HAlign::Left     ? QStringLiteral("left")
                                                      : e.align == HAlign::Center ? QStringLiteral("center")
                                                                                  : QStringLiteral("right"));
    }
    // Black is the reader's default colour and is left out; an invalid background means none and
    // is left out too.
    if (e.kind != ElementKind::Image && e.color != QColor(Qt::black))
        w.writeAttribute(QStringLiteral("color"), e.color.name());
    if (e.kind != ElementKind::Line && e.background.isValid())
        w.writeAttribute(QStringLiteral("background"), e.background.name());
    // All four sides collapse to "all"; otherwise sides come out in the order left, top, right,
    // bottom, which the reader accepts in any order.
    if ((textual || e.kind == ElementKind::Image) && e.frame.any()) {
        QStringList sides;
        if (e.frame.left)
            sides << QStringLiteral("left");
        if (e.frame.top)
            sides << QStringLiteral("top");
        if (e.frame.right)
            sides << QStringLiteral("right");
        if (e.frame.bottom)
            sides << QStringLiteral("bottom");
        w.writeAttribute(QStringLiteral("frame"),
                         sides.size() == 4 ? QStringLiteral("all") : sides.join(QLatin1Char(' ')));
    }
    // Kept without sides too: a frame switched off and on again keeps its pen.
    if ((textual || e.kind == ElementKind::Image) && e.frame.width != 0.5)
        w.writeAttribute(QStringLiteral("frame-width"), num(e.frame.width));
    if ((textual || e.kind == ElementKind::Image) && e.frame.color != QColor(Qt::black))
        w.writeAttribute(QStringLiteral("frame-color"), e.frame.color.name());
    if ((e.kind == ElementKind::Line || e.kind == ElementKind::Rect) && e.penWidth != 0.5)
        w.writeAttribute(QStringLiteral("pen-width"), num(e.penWidth));
    w.writeEndElement();
}

// The tag comes from the caller because the same band is written under different tags, such as
// detail inside a subdetail. False flags and an on-first-page of true are left out, matching
// readBand's defaults.
void writeBand(QXmlStreamWriter &w, const QString &tag, const Band &b)
{
    w.writeStartElement(tag);
    if (b.kind == BandKind::Detail && !b.source.isEmpty())
        w.writeAttribute(QStringLiteral("source"), b.source);
    w.writeAttribute(QStringLiteral("height"), num(b.height));
    if (b.canGrow)
        w.writeAttribute(QStringLiteral("can-grow"), QStringLiteral("true"));
    if (b.pageBreakBefore)
        w.writeAttribute(QStringLiteral("page-break-before"), QStringLiteral("true"));
    if (b.pageBreakAfter)
        w.writeAttribute(QStringLiteral("page-break-after"), QStringLiteral("true"));
    if ((b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter) && !b.onFirstPage)
        w.writeAttribute(QStringLiteral("on-first-page"), QStringLiteral("false"));
    for (const Element &e : b.elements)
        writeElement(w, e);
    w.writeEndElement();
}

} // namespace

// Returns the report, or nullopt with error set when error is given; every ParseFailure is caught
// here.
std::optional<Report> parseReport(const QByteArray &data, const QString &fileName, QString *error)
{
    Reader reader(data, fileName);
    try {
        // The XML reader decodes the whole text before it reads a line and then blames
        // line 1: a byte that is not UTF-8 is found here, with its own line.
        const QByteArray encoding = declaredEncoding(data);
        // Only files that are, or say they are, UTF-8 are checked byte by byte; other declared
        // encodings are left to the XML reader.
        if (encoding.isEmpty() || encoding == "utf-8" || encoding == "utf8") {
            if (const qsizetype bad = firstInvalidUtf8(data); bad >= 0) {
                // Bad bytes in a file that does not open like a report give the plain answer, so a
                // binary file is not described by its first odd byte.
                if (!opensAsReport(data))
                    throw ParseFailure{-1, QStringLiteral("%1 is not a report file of this program").arg(fileName)};
                throw ParseFailure{
                    data.left(bad).count('\n') + 1,
                    QStringLiteral("the byte 0x%1 is not UTF-8 text (report files are UTF-8)")
                        .arg(QString::number(uchar(data[bad]), 16).toUpper().rightJustified(2, QLatin1Char('0')))};
            }
        }
        return reader.read();
    } catch (const ParseFailure &f) {
        // Messages without a line already name the file; the others get "file, line N: " in front.
        if (error)
            *error =
                f.line < 0 ? f.message : QStringLiteral("%1, line %2: %3").arg(fileName).arg(f.line).arg(f.message);
    }
    return std::nullopt;
}

// The file is read through readRegularFile with the MaxFileSize cap; a failure is reported with
// the reason it gives, and the bytes otherwise go through parseReport.
std::optional<Report> loadReport(const QString &fileName, QString *error)
{
    QString why;
    const std::optional<QByteArray> data = readRegularFile(fileName, MaxFileSize, &why);
    if (!data) {
        if (error)
            *error = QStringLiteral("%1 cannot be read: %2").arg(fileName, why);
        return std::nullopt;
    }
    return parseReport(*data, fileName, error);
}

// The parts come out in a fixed order, whatever order the file they were read from had: page,
// queries, title, page header and column header bands, groups, detail, subdetails, summary, page
// footer. Output is indented by two spaces.
QByteArray writeReport(const Report &r)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    // format and version are always written, so the result passes readRoot's checks at the current
    // format version.
    w.writeAttribute(QStringLiteral("format"), FormatName);
    w.writeAttribute(QStringLiteral("version"), QString::number(FormatVersion));
    if (!r.title.isEmpty())
        w.writeAttribute(QStringLiteral("title"), r.title);

    // The page element is always written in full, defaults included.
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("paper"), r.page.paper == Paper::A4       ? QStringLiteral("A4")
                                              : r.page.paper == Paper::Letter ? QStringLiteral("Letter")
                                                                              : QStringLiteral("Custom"));
    w.writeAttribute(QStringLiteral("orientation"),
                     r.page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    // Custom size is written only for Custom paper, since the reader refuses width and height
    // elsewhere.
    if (r.page.paper == Paper::Custom) {
        w.writeAttribute(QStringLiteral("width"), num(r.page.customSize.width()));
        w.writeAttribute(QStringLiteral("height"), num(r.page.customSize.height()));
    }
    w.writeAttribute(QStringLiteral("margin-left"), num(r.page.margins.left()));
    w.writeAttribute(QStringLiteral("margin-top"), num(r.page.margins.top()));
    w.writeAttribute(QStringLiteral("margin-right"), num(r.page.margins.right()));
    w.writeAttribute(QStringLiteral("margin-bottom"), num(r.page.margins.bottom()));
    w.writeEndElement();

    for (const Query &q : r.queries) {
        w.writeStartElement(QStringLiteral("query"));
        w.writeAttribute(QStringLiteral("name"), q.name);
        // The SQL is written as text content, escaped by the writer; the reader trims blanks
        // around it.
        w.writeCharacters(q.sql);
        w.writeEndElement();
    }
    if (r.titleBand)
        writeBand(w, QStringLiteral("title"), *r.titleBand);
    if (r.pageHeader)
        writeBand(w, QStringLiteral("page-header"), *r.pageHeader);
    if (r.columnHeader)
        writeBand(w, QStringLiteral("column-header"), *r.columnHeader);
    for (const Group &g : r.groups) {
        w.writeStartElement(QStringLiteral("group"));
        w.writeAttribute(QStringLiteral("expression"), g.expression);
        if (g.header)
            writeBand(w, QStringLiteral("header"), *g.header);
        if (g.footer)
            writeBand(w, QStringLiteral("footer"), *g.footer);
        w.writeEndElement();
    }
    if (r.detail)
        writeBand(w, QStringLiteral("detail"), *r.detail);
    // A subdetail's detail band is always written, master only when it is report, since detail is
    // the reader's default.
    for (const SubDetail &s : r.subDetails) {
        w.writeStartElement(QStringLiteral("subdetail"));
        if (!s.name.isEmpty())
            w.writeAttribute(QStringLiteral("name"), s.name);
        w.writeAttribute(QStringLiteral("source"), s.source);
        if (s.master == SubDetail::Master::Report)
            w.writeAttribute(QStringLiteral("master"), QStringLiteral("report"));
        if (s.printIfEmpty)
            w.writeAttribute(QStringLiteral("print-if-empty"), QStringLiteral("true"));
        if (s.header)
            writeBand(w, QStringLiteral("header"), *s.header);
        writeBand(w, QStringLiteral("detail"), s.detail);
        if (s.footer)
            writeBand(w, QStringLiteral("footer"), *s.footer);
        w.writeEndElement();
    }
    if (r.summary)
        writeBand(w, QStringLiteral("summary"), *r.summary);
    if (r.pageFooter)
        writeBand(w, QStringLiteral("page-footer"), *r.pageFooter);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Serialises with writeReport and passes the bytes and the error pointer to saveFileContent, whose
// result is returned.
bool saveReport(const Report &report, const QString &fileName, QString *error)
{
    return saveFileContent(fileName, writeReport(report), error);
}

} // namespace report
