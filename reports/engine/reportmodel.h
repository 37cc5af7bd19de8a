#pragma once
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

// A report as its file describes it. Lengths are millimetres, font sizes and pen
// widths points.
namespace report {

constexpr int FormatVersion = 1;
constexpr double PointsPerMm = 72.0 / 25.4;

enum class Paper { Letter, A4, Custom };

struct PageSetup {
    Paper paper = Paper::Letter;
    QSizeF customSize{215.9, 279.4}; // portrait width x height, used with Paper::Custom
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10};

    // Paper size as printed, orientation applied.
    QSizeF sizeMm() const;
};

enum class ElementKind { Label, Field, Expression, Memo, Image, Line, Rect };
// Kinds that print text, and so carry a font and a format.
inline bool isTextual(ElementKind kind)
{
    return kind == ElementKind::Label || kind == ElementKind::Field || kind == ElementKind::Expression
           || kind == ElementKind::Memo;
}
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct ElementFont {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const ElementFont &) const = default;
};

struct Frame {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.5;
    QColor color = Qt::black;
    bool any() const { return left || top || right || bottom; }
    bool operator==(const Frame &) const = default;
};

struct Element {
    ElementKind kind = ElementKind::Label;
    QString name;
    QRectF rect;        // within the band
    QString text;       // label; memo with literal text
    QString field;      // "Source.Field": field, memo, image
    QString expression; // expression, memo, image (its value is the path)
    QString file;       // image with a literal path
    QString format;     // number or date format of the printed value
    ElementFont font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    QColor color = Qt::black;
    QColor background; // invalid: none
    Frame frame;
    double penWidth = 0.5; // line and rectangle
    int line = 0;          // where the element stands in its file
};

enum class BandKind {
    Title,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    Summary,
    PageFooter,
    SubHeader,
    SubDetail,
    SubFooter
};

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 0;
    bool canGrow = false;
    bool pageBreakBefore = false;
    bool pageBreakAfter = false;
    bool onFirstPage = true; // page header and footer only
    QString source;          // detail: the data source it walks
    QList<Element> elements;
    int line = 0;
};

// A group breaks the detail rows wherever its expression changes value. Groups nest
// in file order, the first outermost.
struct Group {
    QString expression;
    std::optional<Band> header;
    std::optional<Band> footer;
    int line = 0;
};

// Rows of a further source, printed after each row of the detail band (master
// "detail") or once after all of them (master "report").
struct SubDetail {
    enum class Master { Detail, Report };
    QString name;
    QString source;
    Master master = Master::Detail;
    bool printIfEmpty = false; // header and footer when the source has no rows
    std::optional<Band> header;
    Band detail;
    std::optional<Band> footer;
    int line = 0;
};

// A source the report defines itself: SQL text the host runs.
struct Query {
    QString name;
    QString sql;
    int line = 0;
};

struct Report {
    QString fileName;
    QString title;
    PageSetup page;
    QList<Query> queries;
    std::optional<Band> titleBand;
    std::optional<Band> pageHeader;
    std::optional<Band> columnHeader;
    QList<Group> groups;
    std::optional<Band> detail;
    QList<SubDetail> subDetails;
    std::optional<Band> summary;
    std::optional<Band> pageFooter;
};

} // namespace report
