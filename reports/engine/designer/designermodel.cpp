/*
 * Operates on the plain report model. It builds default bands and elements, maps a BandRef to the
 * band it names (a fixed slot, a group by index or a sub-detail by index) and lists the bands in
 * page order. It also adds, removes, moves and edits bands, compares reports, checks expressions
 * against known sources, and does rounding, snapping and alignment. Elements can be converted to
 * and from clipboard bytes. Every function takes the report or values it works on as arguments and
 * keeps nothing between calls.
 */
#include "reports/engine/designer/designermodel.h"

#include "reports/engine/datasource.h"
#include "reports/engine/expression.h"
#include "reports/engine/reportfile.h"

#include <cmath>

namespace report::designer {

namespace {

// Kinds not listed, such as the page header, column header, page footer and group or sub-detail
// header and footer bands, get 10.
double defaultHeight(BandKind kind)
{
    switch (kind) {
    case BandKind::Title: return 15;
    case BandKind::Detail:
    case BandKind::SubDetail: return 6;
    case BandKind::Summary: return 12;
    default: return 10;
    }
}

// Only a Detail band stores a source on the band itself. A sub-detail's source lives on its
// SubDetail entry.
Band makeBand(BandKind kind, const QString &source = {})
{
    Band b;
    b.kind = kind;
    b.height = defaultHeight(kind);
    if (kind == BandKind::Detail)
        b.source = source;
    return b;
}

// Gives the optional for kinds that have one band per report. It returns null for group and
// sub-detail kinds, which callers resolve through an index instead.
std::optional<Band> *singleSlot(Report &r, BandKind kind)
{
    switch (kind) {
    case BandKind::Title: return &r.titleBand;
    case BandKind::PageHeader: return &r.pageHeader;
    case BandKind::ColumnHeader: return &r.columnHeader;
    case BandKind::Detail: return &r.detail;
    case BandKind::Summary: return &r.summary;
    case BandKind::PageFooter: return &r.pageFooter;
    default: return nullptr;
    }
}

// A query's columns are known only when the host runs it: any field name is taken.
class AnyFieldSource : public TableDataSource {
public:
    // Declares a single column and maps every name to it, so a reference to any field of a query
    // compiles.
    explicit AnyFieldSource(const QString &name) : TableDataSource(name, {QStringLiteral("value")}) {}
    int fieldIndex(const QString &) const override { return 0; }
};

// Compares every band setting listed here and the elements pairwise in order. The same elements in
// a different order count as a different band.
bool sameBand(const Band &a, const Band &b)
{
    if (a.kind != b.kind || a.height != b.height || a.canGrow != b.canGrow || a.pageBreakBefore != b.pageBreakBefore
        || a.pageBreakAfter != b.pageBreakAfter || a.onFirstPage != b.onFirstPage || a.source != b.source
        || a.elements.size() != b.elements.size())
        return false;
    for (qsizetype i = 0; i < a.elements.size(); ++i)
        if (!sameElement(a.elements[i], b.elements[i]))
            return false;
    return true;
}

bool sameBand(const std::optional<Band> &a, const std::optional<Band> &b)
{
    // Two empty bands are equal. An empty band and a present one are not.
    return a.has_value() == b.has_value() && (!a || sameBand(*a, *b));
}

} // namespace

bool inGroup(BandKind k)
{
    return k == BandKind::GroupHeader || k == BandKind::GroupFooter;
}

bool inSub(BandKind k)
{
    return k == BandKind::SubHeader || k == BandKind::SubDetail || k == BandKind::SubFooter;
}

Report newReport()
{
    Report r;
    r.pageHeader = makeBand(BandKind::PageHeader);
    r.detail = makeBand(BandKind::Detail);
    r.pageFooter = makeBand(BandKind::PageFooter);
    return r;
}

// Lists bands in print order: page header, title, column header, then group headers from outer to
// inner, then detail, then each sub-detail with its own header and footer, then group footers from
// inner to outer, then summary and page footer. For example, two groups with headers and footers
// give GH0, GH1, Detail, GF1, GF0. A sub-detail's detail band is always listed because it is not
// optional.
QList<BandRef> bandsInOrder(const Report &r)
{
    QList<BandRef> out;
    if (r.pageHeader)
        out << BandRef{BandKind::PageHeader};
    if (r.titleBand)
        out << BandRef{BandKind::Title};
    if (r.columnHeader)
        out << BandRef{BandKind::ColumnHeader};
    for (int i = 0; i < r.groups.size(); ++i)
        if (r.groups[i].header)
            out << BandRef{BandKind::GroupHeader, i};
    if (r.detail)
        out << BandRef{BandKind::Detail};
    for (int i = 0; i < r.subDetails.size(); ++i) {
        if (r.subDetails[i].header)
            out << BandRef{BandKind::SubHeader, i};
        out << BandRef{BandKind::SubDetail, i};
        if (r.subDetails[i].footer)
            out << BandRef{BandKind::SubFooter, i};
    }
    for (int i = int(r.groups.size()) - 1; i >= 0; --i)
        if (r.groups[i].footer)
            out << BandRef{BandKind::GroupFooter, i};
    if (r.summary)
        out << BandRef{BandKind::Summary};
    if (r.pageFooter)
        out << BandRef{BandKind::PageFooter};
    return out;
}

// Returns null when a slot is empty or an index is out of range. Any kind that is neither a single
// slot nor a group kind is looked up among the sub-details.
Band *findBand(Report &r, const BandRef &ref)
{
    if (std::optional<Band> *slot = singleSlot(r, ref.kind))
        return *slot ? &**slot : nullptr;
    if (inGroup(ref.kind)) {
        if (ref.index < 0 || ref.index >= r.groups.size())
            return nullptr;
        std::optional<Band> &b =
            ref.kind == BandKind::GroupHeader ? r.groups[ref.index].header : r.groups[ref.index].footer;
        return b ? &*b : nullptr;
    }
    if (ref.index < 0 || ref.index >= r.subDetails.size())
        return nullptr;
    SubDetail &s = r.subDetails[ref.index];
    if (ref.kind == BandKind::SubDetail)
        return &s.detail;
    std::optional<Band> &b = ref.kind == BandKind::SubHeader ? s.header : s.footer;
    return b ? &*b : nullptr;
}

const Band *findBand(const Report &r, const BandRef &ref)
{
    return findBand(const_cast<Report &>(r), ref);
}

Element *findElement(Report &r, const ElementRef &ref)
{
    Band *b = findBand(r, ref.band);
    // Returns null for a missing band or an index outside the band's element list.
    return b && ref.index >= 0 && ref.index < b->elements.size() ? &b->elements[ref.index] : nullptr;
}

const Element *findElement(const Report &r, const ElementRef &ref)
{
    return findElement(const_cast<Report &>(r), ref);
}

// Numbers are shown from 1. For example, the header of group index 0 with expression "Customer"
// reads "Group 1 header: Customer". An out-of-range index shows an empty expression or source.
QString bandCaption(const Report &r, const BandRef &ref)
{
    switch (ref.kind) {
    case BandKind::Title: return QStringLiteral("Title");
    case BandKind::PageHeader: return QStringLiteral("Page header");
    case BandKind::ColumnHeader: return QStringLiteral("Column header");
    case BandKind::Summary: return QStringLiteral("Summary");
    case BandKind::PageFooter: return QStringLiteral("Page footer");
    case BandKind::Detail:
        return r.detail && !r.detail->source.isEmpty() ? QStringLiteral("Detail: %1").arg(r.detail->source)
                                                       : QStringLiteral("Detail");
    case BandKind::GroupHeader:
    case BandKind::GroupFooter: {
        const QString expr = ref.index >= 0 && ref.index < r.groups.size() ? r.groups[ref.index].expression : QString();
        return QStringLiteral("Group %1 %2: %3")
            .arg(ref.index + 1)
            .arg(ref.kind == BandKind::GroupHeader ? QStringLiteral("header") : QStringLiteral("footer"), expr);
    }
    case BandKind::SubHeader:
    case BandKind::SubDetail:
    case BandKind::SubFooter: {
        const QString source =
            ref.index >= 0 && ref.index < r.subDetails.size() ? r.subDetails[ref.index].source : QString();
        const QString part = ref.kind == BandKind::SubHeader   ? QStringLiteral("header")
                             : ref.kind == BandKind::SubFooter ? QStringLiteral("footer")
                                                               : QStringLiteral("detail");
        return QStringLiteral("Sub-detail %1 %2: %3").arg(ref.index + 1).arg(part, source);
    }
    }
    return {};
}

// Sub-detail kinds use their own sub-detail's source. Every other kind falls back to the main
// detail's source, or to empty when the report has no detail.
QString bandSource(const Report &r, const BandRef &ref)
{
    if (inSub(ref.kind) && ref.index >= 0 && ref.index < r.subDetails.size())
        return r.subDetails[ref.index].source;
    return r.detail ? r.detail->source : QString();
}

// A single band can be added only while its slot is empty, and a group only when there is a
// detail. A header or footer is added to the group or sub-detail of the current band, and only if
// that group or sub-detail lacks one. The answer is false for any other current band.
bool canAddBand(const Report &r, NewBand what, const BandRef &current)
{
    switch (what) {
    case NewBand::Title: return !r.titleBand;
    case NewBand::PageHeader: return !r.pageHeader;
    case NewBand::ColumnHeader: return !r.columnHeader;
    case NewBand::Detail: return !r.detail;
    case NewBand::Summary: return !r.summary;
    case NewBand::PageFooter: return !r.pageFooter;
    case NewBand::Group: return r.detail.has_value();
    case NewBand::SubDetail: return true;
    case NewBand::Header:
    case NewBand::Footer:
        if (inGroup(current.kind) && current.index >= 0 && current.index < r.groups.size())
            return what == NewBand::Header ? !r.groups[current.index].header : !r.groups[current.index].footer;
        if (inSub(current.kind) && current.index >= 0 && current.index < r.subDetails.size())
            return what == NewBand::Header ? !r.subDetails[current.index].header : !r.subDetails[current.index].footer;
        return false;
    }
    return false;
}

// Returns a default BandRef when canAddBand refuses. Otherwise it returns the ref of the band it
// created, which is usually selected next.
BandRef addBand(Report &r, NewBand what, const BandRef &current, const QString &source)
{
    if (!canAddBand(r, what, current))
        return {};
    switch (what) {
    case NewBand::Title: r.titleBand = makeBand(BandKind::Title); return {BandKind::Title};
    case NewBand::PageHeader: r.pageHeader = makeBand(BandKind::PageHeader); return {BandKind::PageHeader};
    case NewBand::ColumnHeader: r.columnHeader = makeBand(BandKind::ColumnHeader); return {BandKind::ColumnHeader};
    case NewBand::Detail: r.detail = makeBand(BandKind::Detail, source); return {BandKind::Detail};
    case NewBand::Summary: r.summary = makeBand(BandKind::Summary); return {BandKind::Summary};
    case NewBand::PageFooter: r.pageFooter = makeBand(BandKind::PageFooter); return {BandKind::PageFooter};
    // A new group gets both a header and a footer and an empty expression. It is appended last,
    // which bandsInOrder places innermost, next to the detail.
    case NewBand::Group: {
        Group g;
        g.header = makeBand(BandKind::GroupHeader);
        g.footer = makeBand(BandKind::GroupFooter);
        r.groups << g;
        return {BandKind::GroupHeader, int(r.groups.size()) - 1};
    }
    case NewBand::SubDetail: {
        SubDetail s;
        // The loader needs a source; a placeholder until one is chosen.
        s.source = source.isEmpty() ? QStringLiteral("DataSource") : source;
        s.detail = makeBand(BandKind::SubDetail);
        r.subDetails << s;
        return {BandKind::SubDetail, int(r.subDetails.size()) - 1};
    }
    case NewBand::Header:
    case NewBand::Footer: {
        const bool header = what == NewBand::Header;
        if (inGroup(current.kind)) {
            // The index is in range here because canAddBand checked it for the same current band.
            Group &g = r.groups[current.index];
            (header ? g.header : g.footer) = makeBand(header ? BandKind::GroupHeader : BandKind::GroupFooter);
            return {header ? BandKind::GroupHeader : BandKind::GroupFooter, current.index};
        }
        SubDetail &s = r.subDetails[current.index];
        (header ? s.header : s.footer) = makeBand(header ? BandKind::SubHeader : BandKind::SubFooter);
        return {header ? BandKind::SubHeader : BandKind::SubFooter, current.index};
    }
    }
    return {};
}

// The detail cannot be removed while any group exists, matching canAddBand's rule that groups need
// a detail.
bool canRemoveBand(const Report &r, const BandRef &ref)
{
    if (!findBand(r, ref))
        return false;
    return ref.kind != BandKind::Detail || r.groups.isEmpty();
}

// Returns quietly when removal is not allowed.
void removeBand(Report &r, const BandRef &ref)
{
    if (!canRemoveBand(r, ref))
        return;
    if (std::optional<Band> *slot = singleSlot(r, ref.kind)) {
        slot->reset();
    } else if (inGroup(ref.kind)) {
        Group &g = r.groups[ref.index];
        (ref.kind == BandKind::GroupHeader ? g.header : g.footer).reset();
        // When a group's last remaining band is removed, the group itself is removed, and later
        // groups' indexes shift down by one.
        if (!g.header && !g.footer)
            r.groups.removeAt(ref.index);
    } else if (ref.kind == BandKind::SubDetail) {
        // Removing a sub-detail's detail band removes the whole sub-detail, including its header
        // and footer.
        r.subDetails.removeAt(ref.index);
    } else {
        SubDetail &s = r.subDetails[ref.index];
        (ref.kind == BandKind::SubHeader ? s.header : s.footer).reset();
    }
}

namespace {
// Group footers print innermost first, so up on the page is inwards for them.
int moveTarget(const BandRef &ref, int step)
{
    // For example, moving group footer 1 up (step -1) targets index 2, because footer 2 prints
    // above footer 1.
    return ref.index + (ref.kind == BandKind::GroupFooter ? -step : step);
}
} // namespace

// Only group and sub-detail bands move, one step at a time, within their own list. Single-slot
// kinds always return false.
bool canMoveBand(const Report &r, const BandRef &ref, int step)
{
    if (!findBand(r, ref) || (step != -1 && step != 1))
        return false;
    const int to = moveTarget(ref, step);
    if (inGroup(ref.kind))
        return to >= 0 && to < r.groups.size();
    if (inSub(ref.kind))
        return to >= 0 && to < r.subDetails.size();
    return false;
}

BandRef moveBand(Report &r, const BandRef &ref, int step)
{
    if (!canMoveBand(r, ref, step))
        return ref;
    const int to = moveTarget(ref, step);
    // Swapping moves the whole group or sub-detail, so a group's header, footer and expression
    // stay together.
    if (inGroup(ref.kind))
        r.groups.swapItemsAt(ref.index, to);
    else
        r.subDetails.swapItemsAt(ref.index, to);
    // Returns the band's new ref so the caller can keep it selected. An illegal move returns the
    // ref unchanged.
    return {ref.kind, to};
}

// A missing band yields a default BandProps. For sub-detail kinds, the source shown is the
// sub-detail's own source, not the band's.
BandProps bandProps(const Report &r, const BandRef &ref)
{
    BandProps p;
    const Band *b = findBand(r, ref);
    if (!b)
        return p;
    p.height = b->height;
    p.canGrow = b->canGrow;
    p.pageBreakBefore = b->pageBreakBefore;
    p.pageBreakAfter = b->pageBreakAfter;
    p.onFirstPage = b->onFirstPage;
    p.source = b->source;
    if (inGroup(ref.kind))
        p.groupExpression = r.groups[ref.index].expression;
    if (inSub(ref.kind)) {
        const SubDetail &s = r.subDetails[ref.index];
        p.source = s.source;
        p.subName = s.name;
        p.master = s.master;
        p.printIfEmpty = s.printIfEmpty;
    }
    return p;
}

// A source is written to a band only for the Detail kind. Sub-detail kinds write it to their
// SubDetail, and for other kinds the source in p is ignored.
void applyBandProps(Report &r, const BandRef &ref, const BandProps &p)
{
    Band *b = findBand(r, ref);
    if (!b)
        return;
    b->height = p.height;
    b->canGrow = p.canGrow;
    b->pageBreakBefore = p.pageBreakBefore;
    b->pageBreakAfter = p.pageBreakAfter;
    b->onFirstPage = p.onFirstPage;
    if (ref.kind == BandKind::Detail)
        b->source = p.source;
    if (inGroup(ref.kind))
        r.groups[ref.index].expression = p.groupExpression;
    if (inSub(ref.kind)) {
        SubDetail &s = r.subDetails[ref.index];
        s.source = p.source;
        s.name = p.subName;
        s.master = p.master;
        s.printIfEmpty = p.printIfEmpty;
    }
}

QString elementKindName(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Label: return QStringLiteral("Label");
    case ElementKind::Field: return QStringLiteral("Data field");
    case ElementKind::Expression: return QStringLiteral("Expression");
    case ElementKind::Memo: return QStringLiteral("Memo");
    case ElementKind::Image: return QStringLiteral("Image");
    case ElementKind::Line: return QStringLiteral("Line");
    case ElementKind::Rect: return QStringLiteral("Rectangle");
    }
    return {};
}

// Sets default content and a default size per kind, with the top-left corner at pos. A line is 50
// wide with zero height. A field with no name given gets a placeholder name.
Element newElement(ElementKind kind, const QPointF &pos, const QString &field)
{
    Element e;
    e.kind = kind;
    QSizeF size(30, 5);
    switch (kind) {
    case ElementKind::Label: e.text = QStringLiteral("Label"); break;
    case ElementKind::Field: e.field = field.isEmpty() ? QStringLiteral("Source.Field") : field; break;
    case ElementKind::Expression:
        e.expression = QStringLiteral("PAGENUMBER");
        size = {40, 5};
        break;
    case ElementKind::Memo:
        e.text = QStringLiteral("Memo");
        size = {60, 10};
        break;
    case ElementKind::Image:
        e.align = HAlign::Center;
        size = {30, 20};
        break;
    case ElementKind::Line: size = {50, 0}; break;
    case ElementKind::Rect: size = {40, 10}; break;
    }
    e.rect = QRectF(pos, size);
    return e;
}

// A field takes precedence over an expression, and both take precedence over text or file. Lines
// and rectangles get an empty caption.
QString elementCaption(const Element &e)
{
    if (!e.field.isEmpty())
        return QLatin1Char('[') + e.field + QLatin1Char(']');
    if (!e.expression.isEmpty())
        return QLatin1Char('=') + e.expression;
    switch (e.kind) {
    case ElementKind::Label:
    case ElementKind::Memo: return e.text;
    case ElementKind::Image: return e.file.isEmpty() ? QStringLiteral("Image") : e.file;
    default: return {};
    }
}

// Memo and image elements hold one kind of content at a time, so setting one clears the others.
// Other kinds keep their existing content. For example, a label given a field keeps its text, but
// its caption then shows the field.
void setContent(Element &e, Content which, const QString &value)
{
    const bool exclusive = e.kind == ElementKind::Memo || e.kind == ElementKind::Image;
    if (exclusive) {
        e.text.clear();
        e.field.clear();
        e.expression.clear();
        e.file.clear();
    }
    switch (which) {
    case Content::Text: e.text = value; break;
    case Content::Field: e.field = value; break;
    case Content::Expression: e.expression = value; break;
    case Content::File: e.file = value; break;
    }
}

// Rounds to the nearest multiple of the grid. For example, 7.3 on a grid of 2 gives round(3.65) =
// 4, so 8. A grid of zero or less leaves the value unchanged.
double snapTo(double value, double grid)
{
    return grid > 0 ? std::round(value / grid) * grid : value;
}

// Keeps four decimals, so 12.345678 becomes 12.3457. This stops tiny floating-point differences
// from reaching comparisons and saved values.
double roundMm(double value)
{
    return std::round(value * 1e4) / 1e4;
}

QRectF roundRect(const QRectF &r)
{
    return QRectF(roundMm(r.x()), roundMm(r.y()), roundMm(r.width()), roundMm(r.height()));
}

// The first rectangle is the reference and keeps its position. For HCenter, a reference at x 10
// with width 40 has its centre at 30, so a 20-wide rectangle moves to left 20. Every result is
// rounded. An empty list comes back empty.
QList<QRectF> alignRects(const QList<QRectF> &rects, Align how)
{
    if (rects.isEmpty())
        return rects;
    const QRectF ref = rects.first();
    QList<QRectF> out;
    for (QRectF r : rects) {
        switch (how) {
        case Align::Left: r.moveLeft(ref.left()); break;
        case Align::Right: r.moveRight(ref.right()); break;
        case Align::Top: r.moveTop(ref.top()); break;
        case Align::Bottom: r.moveBottom(ref.bottom()); break;
        case Align::HCenter: r.moveLeft(ref.center().x() - r.width() / 2); break;
        case Align::VCenter: r.moveTop(ref.center().y() - r.height() / 2); break;
        case Align::SameWidth: r.setWidth(ref.width()); break;
        case Align::SameHeight: r.setHeight(ref.height()); break;
        }
        out << roundRect(r);
    }
    return out;
}

// Compares the fields listed here and no others.
bool sameElement(const Element &a, const Element &b)
{
    return a.kind == b.kind && a.name == b.name && a.rect == b.rect && a.text == b.text && a.field == b.field
           && a.expression == b.expression && a.file == b.file && a.format == b.format && a.font == b.font
           && a.align == b.align && a.valign == b.valign && a.color == b.color && a.background == b.background
           && a.frame == b.frame && a.penWidth == b.penWidth;
}

// The custom size matters only when the paper is Custom. The report's file name is not compared.
// Queries, groups and sub-details must match in count and order.
bool sameReport(const Report &a, const Report &b)
{
    if (a.title != b.title || a.page.paper != b.page.paper || a.page.landscape != b.page.landscape
        || a.page.margins != b.page.margins
        || (a.page.paper == Paper::Custom && a.page.customSize != b.page.customSize))
        return false;
    if (a.queries.size() != b.queries.size() || a.groups.size() != b.groups.size()
        || a.subDetails.size() != b.subDetails.size())
        return false;
    for (qsizetype i = 0; i < a.queries.size(); ++i)
        if (a.queries[i].name != b.queries[i].name || a.queries[i].sql != b.queries[i].sql)
            return false;
    for (qsizetype i = 0; i < a.groups.size(); ++i)
        if (a.groups[i].expression != b.groups[i].expression || !sameBand(a.groups[i].header, b.groups[i].header)
            || !sameBand(a.groups[i].footer, b.groups[i].footer))
            return false;
    for (qsizetype i = 0; i < a.subDetails.size(); ++i) {
        const SubDetail &x = a.subDetails[i], &y = b.subDetails[i];
        if (x.name != y.name || x.source != y.source || x.master != y.master || x.printIfEmpty != y.printIfEmpty
            || !sameBand(x.header, y.header) || !sameBand(x.detail, y.detail) || !sameBand(x.footer, y.footer))
            return false;
    }
    return sameBand(a.titleBand, b.titleBand) && sameBand(a.pageHeader, b.pageHeader)
           && sameBand(a.columnHeader, b.columnHeader) && sameBand(a.detail, b.detail) && sameBand(a.summary, b.summary)
           && sameBand(a.pageFooter, b.pageFooter);
}

// Builds throwaway sources for compiling: each query accepts any field, and each host source has
// its listed fields. The owned vector keeps them alive until the compile finishes. Returns an
// empty string when the expression compiles, the compiler's message when it fails, and a generic
// message if the compiler gave none.
QString checkExpression(const QString &text, const QList<SourceFields> &sources, const Report &report,
                        const QString &defaultSource)
{
    std::vector<std::unique_ptr<TableDataSource>> owned;
    for (const Query &q : report.queries)
        owned.push_back(std::make_unique<AnyFieldSource>(q.name));
    for (const SourceFields &s : sources)
        owned.push_back(std::make_unique<TableDataSource>(s.name, s.fields));
    // Queries first: the engine lets a query stand before a host source of its name.
    auto find = [&owned](const QString &name) -> ReportDataSource * {
        // Names match case-insensitively and the first match wins. Because queries are pushed
        // first, a query shadows a host source with the same name.
        for (const auto &s : owned)
            if (s->name().compare(name, Qt::CaseInsensitive) == 0)
                return s.get();
        return nullptr;
    };
    CompileScope scope;
    scope.findSource = find;
    // An unknown default source name gives a null default, just as an empty one does.
    scope.defaultSource = defaultSource.isEmpty() ? nullptr : find(defaultSource);
    QString error;
    if (!Expression::compile(text, scope, &error))
        return error.isEmpty() ? QStringLiteral("the expression cannot be compiled") : error;
    return {};
}

// Produces "Source.Field" strings for every field, in the order of the sources and then their
// fields.
QStringList fieldChoices(const QList<SourceFields> &sources)
{
    QStringList out;
    for (const SourceFields &s : sources)
        for (const QString &f : s.fields)
            out << s.name + QLatin1Char('.') + f;
    return out;
}

// Writes the report to bytes and parses them back, returning the parser's error if the round trip
// fails. The file name, or "report" when there is none, is the name passed to the parser.
QString saveProblem(const Report &report)
{
    QString error;
    const QString name = report.fileName.isEmpty() ? QStringLiteral("report") : report.fileName;
    if (!parseReport(writeReport(report), name, &error))
        return error;
    return {};
}

} // namespace report::designer

namespace report::designer {

// Wraps the elements in an otherwise empty report with only a detail band, so the clipboard uses
// the report file format.
QByteArray elementsToClipboard(const QList<Element> &elements)
{
    Report r;
    r.detail = Band{};
    r.detail->kind = BandKind::Detail;
    r.detail->elements = elements;
    return writeReport(r);
}

// Reads back the detail band's elements. Data that does not parse, or has no detail, gives an
// empty list.
QList<Element> elementsFromClipboard(const QByteArray &data)
{
    const std::optional<Report> r = parseReport(data, QStringLiteral("clipboard"), nullptr);
    return r && r->detail ? r->detail->elements : QList<Element>();
}

} // namespace report::designer
