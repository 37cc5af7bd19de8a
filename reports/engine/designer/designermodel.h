#pragma once
#include "reports/engine/reportmodel.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// Plain operations on a report as the designer edits it: where bands stand, adding and
// removing them, new elements, alignment and the expression check. No widgets here.
namespace report::designer {

// A data source the host offers, with its field names.
struct SourceFields {
    QString name;
    QStringList fields;
};

// Where a band stands in a report: its kind, and for group and sub-detail bands the
// number of the group or sub-detail.
struct BandRef {
    BandKind kind = BandKind::Detail;
    int index = -1;
    bool operator==(const BandRef &) const = default;
};

struct ElementRef {
    BandRef band;
    int index = -1;
    bool operator==(const ElementRef &) const = default;
};

// Bands that belong to a group, and those that belong to a sub-detail.
bool inGroup(BandKind kind);
bool inSub(BandKind kind);

// A new report: Letter, portrait, with a page header, a detail band and a page footer.
Report newReport();

// The bands in the order they print: page header, title, column header, group
// headers from the outermost, detail, sub-details, group footers from the innermost,
// summary, page footer.
QList<BandRef> bandsInOrder(const Report &r);
Band *findBand(Report &r, const BandRef &ref);
const Band *findBand(const Report &r, const BandRef &ref);
const Element *findElement(const Report &r, const ElementRef &ref);
Element *findElement(Report &r, const ElementRef &ref);
QString bandCaption(const Report &r, const BandRef &ref);
// The source whose fields a bare name reads in the band (may be empty).
QString bandSource(const Report &r, const BandRef &ref);

// What the band list's "Add" offers. Header and Footer add the missing header or
// footer of the group or sub-detail the current band belongs to.
enum class NewBand { Title, PageHeader, ColumnHeader, Detail, Summary, PageFooter, Group, SubDetail, Header, Footer };
bool canAddBand(const Report &r, NewBand what, const BandRef &current);
// Returns the band added (a group: its header; a sub-detail: its detail band).
BandRef addBand(Report &r, NewBand what, const BandRef &current, const QString &source);
// A sub-detail's detail band takes its sub-detail with it; a group goes with the last
// of its header and footer. The detail band stays while groups need it.
bool canRemoveBand(const Report &r, const BandRef &ref);
void removeBand(Report &r, const BandRef &ref);
// Reordering moves groups (outer and inner) and sub-details; step -1 or +1 in print
// order. Returns where the band stands afterwards.
bool canMoveBand(const Report &r, const BandRef &ref, int step);
BandRef moveBand(Report &r, const BandRef &ref, int step);

// The settings of a band together with those of its group or sub-detail: what the
// band panel edits as one.
struct BandProps {
    double height = 0;
    bool canGrow = false;
    bool pageBreakBefore = false;
    bool pageBreakAfter = false;
    bool onFirstPage = true;
    QString source;          // detail band, or the sub-detail's source
    QString groupExpression; // group bands
    QString subName;         // sub-detail bands
    SubDetail::Master master = SubDetail::Master::Detail;
    bool printIfEmpty = false;
    bool operator==(const BandProps &) const = default;
};
BandProps bandProps(const Report &r, const BandRef &ref);
void applyBandProps(Report &r, const BandRef &ref, const BandProps &props);

QString elementKindName(ElementKind kind);
// A new element of the kind at pos (mm within its band); field is a "Source.Field" a
// data field starts with.
Element newElement(ElementKind kind, const QPointF &pos, const QString &field);
// What the canvas writes into the element's box.
QString elementCaption(const Element &e);

// Memos and images print from exactly one of their contents: setting one clears the
// others, so the file always loads back.
enum class Content { Text, Field, Expression, File };
void setContent(Element &e, Content which, const QString &value);

double snapTo(double value, double grid);
// Lengths the file keeps: a tenth of a micrometre is below anything printed.
double roundMm(double value);
QRectF roundRect(const QRectF &r);

enum class Align { Left, Right, Top, Bottom, HCenter, VCenter, SameWidth, SameHeight };
// Aligns rectangles to the first of them.
QList<QRectF> alignRects(const QList<QRectF> &rects, Align how);

bool sameElement(const Element &a, const Element &b); // line numbers aside
// Compares what the files of two reports hold (line numbers and file names aside).
bool sameReport(const Report &a, const Report &b);

// Compiles an expression as the engine will: sources by the host's names and the
// report's own queries (any field of a query is accepted, its columns are known only
// when it runs). Returns the engine's error, empty when the expression compiles.
QString checkExpression(const QString &text, const QList<SourceFields> &sources, const Report &report,
                        const QString &defaultSource);

// "Source.Field" of every field the host offers.
QStringList fieldChoices(const QList<SourceFields> &sources);

// Why the report would not load back once written (the loader's message), or empty.
QString saveProblem(const Report &report);

} // namespace report::designer

namespace report::designer {
// Elements as the clipboard carries them: the text of a report file holding them in
// its detail band, so they go through the same loader as any file.
QByteArray elementsToClipboard(const QList<Element> &elements);
QList<Element> elementsFromClipboard(const QByteArray &data);
constexpr const char *ClipboardMime = "application/x-verodan-report-elements";
} // namespace report::designer
