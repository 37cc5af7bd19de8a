#pragma once
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace report {

// Laid-out pages: what the preview shows, the printer prints and the PDF holds.
// Coordinates are points (1/72 inch) from the paper's top left corner.

struct TextStyle {
    QFont font; // point size as laid out
    QColor color;
};

struct PageItem {
    enum class Kind : quint8 { Text, Line, Rect, Image };
    Kind kind = Kind::Text;
    bool clip = false; // text wider than its box is cut at the box
    int style = -1;    // text: index into RenderedDocument::styles
    QRectF rect;       // text: its box; rect and image: the area; line: unused
    QPointF origin;    // text: start of the baseline
    QLineF line;
    QString text; // text; image: key into RenderedDocument::images
    QColor color; // line and rectangle pen (invalid: none)
    QColor fill;  // rectangle fill (invalid: none)
    double penWidth = 0;
};

struct RenderedPage {
    QSizeF size; // points
    bool landscape = false;
    QVector<PageItem> items;

    // The texts of the page in drawing order, empty ones left out.
    QStringList texts() const;
    // The first text item whose text equals text, or nullptr.
    const PageItem *findText(const QString &text) const;
};

struct RenderedDocument {
    QVector<RenderedPage> pages;
    QVector<TextStyle> styles;
    QHash<QString, QImage> images;
    // Expression, data and image problems met while laying out; each once.
    QStringList errors;

    int pageCount() const { return int(pages.size()); }
    // Appends another document's pages (composite jobs).
    void append(RenderedDocument &&other);
};

} // namespace report
