/*
 * Shows a laid-out report in a window of its own, one page at a time. PageView holds a reference
 * to the window's document and paints the page it is given through paintPage, scaled from points
 * to pixels. The arrow actions, the page box, the thumbnail list and find all go through showPage,
 * which clamps the index and then calls applyZoom and updateControls. applyZoom works out the
 * fitted zoom and the find mark and hands them to the view. updateControls brings every control in
 * line with the page while their signals are blocked, so none of them calls back into navigation.
 * Resizes of the viewport run applyZoom again while a fitted zoom is chosen.
 */
#include "reports/engine/preview.h"
#include "reports/engine/output.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

namespace report {

// Paints one page at the preview's zoom.
class PageView : public QWidget {
public:
    // The document is held by reference and is the preview's own doc_ member; the view is a child
    // of the scroll area, so the window deletes it before it destroys that member.
    explicit PageView(const RenderedDocument &doc, QWidget *parent) : QWidget(parent), doc_(doc)
    {
        setObjectName(QStringLiteral("previewPage"));
        // paintEvent fills its whole rectangle white before anything else, so Qt need not clear
        // the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Sizes the widget to the page: page points times pixelsPerPoint. For example, an A4 page of
    // 595 by 842 points at zoom 1 and 96 logical DPI (1.333 pixels a point) gives about 793 by
    // 1123 pixels. With no pages it uses 612 by 792 points, so the scroll area still shows a blank
    // sheet.
    void setPage(int page, double zoom, QRectF mark)
    {
        page_ = page;
        zoom_ = zoom;
        mark_ = mark;
        // When there are pages, page must already be in range; showPage clamps it before it gets
        // here.
        const QSizeF size = doc_.pageCount() ? doc_.pages[page].size : QSizeF(612, 792);
        resize(QSizeF(size * pixelsPerPoint()).toSize());
        update();
    }
    // A point is 1/72 inch, so zoom 1 draws the page at its printed size on the logical DPI.
    double pixelsPerPoint() const { return zoom_ * logicalDpiX() / 72.0; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // With an empty document or an index out of range, the white sheet stays empty.
        if (page_ < 0 || page_ >= doc_.pageCount())
            return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // After this scale paintPage and the mark both work in page points.
        p.scale(pixelsPerPoint(), pixelsPerPoint());
        paintPage(p, doc_, page_);
        // The find mark is a page rectangle in points, drawn last as a translucent amber box over
        // the found text.
        if (!mark_.isNull())
            p.fillRect(mark_, QColor(255, 200, 0, 110));
    }

private:
    const RenderedDocument &doc_;
    int page_ = 0;
    double zoom_ = 1;
    QRectF mark_;
};

// Builds the scroll area, the toolbar, the thumbnail dock and the status bar, then shows the first
// page. view_ is created after doc_ has been moved in, so it refers to the member and not to the
// parameter.
ReportPreview::ReportPreview(RenderedDocument doc, QWidget *parent) : QMainWindow(parent), doc_(std::move(doc))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    resize(900, 700);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("previewScroll"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    // A fixed scroll bar keeps page width from flipping as the bar comes and goes.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter lets eventFilter follow the viewport's resizes, which the fitted zooms depend on.
    scroll_->viewport()->installEventFilter(this);
    view_ = new PageView(doc_, scroll_);
    scroll_->setWidget(view_);
    setCentralWidget(scroll_);

    toolbar_ = addToolBar(QStringLiteral("Preview"));
    toolbar_->setObjectName(QStringLiteral("previewToolbar"));
    toolbar_->setMovable(false);
    // Adds a toolbar action with an object name and connects its triggered signal to slot, which
    // may be any callable.
    auto action = [this](const QString &name, const QString &text, auto slot) {
        QAction *a = toolbar_->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    firstAction_ = action(QStringLiteral("previewFirst"), QStringLiteral("First"), [this] { showPage(0); });
    priorAction_ = action(QStringLiteral("previewPrior"), QStringLiteral("Prior"), [this] { showPage(page_ - 1); });
    pageBox_ = new QSpinBox(this);
    pageBox_->setObjectName(QStringLiteral("previewPageNumber"));
    // The range is at least 1, so with no pages the box still holds a valid value.
    pageBox_->setRange(1, qMax(1, doc_.pageCount()));
    toolbar_->addWidget(pageBox_);
    pageCountLabel_ = new QLabel(QStringLiteral(" of %1 ").arg(doc_.pageCount()), this);
    pageCountLabel_->setObjectName(QStringLiteral("previewPageCount"));
    toolbar_->addWidget(pageCountLabel_);
    // The box counts from 1 and page_ from 0; a value that already names the shown page does
    // nothing.
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != page_)
            showPage(v - 1);
    });
    nextAction_ = action(QStringLiteral("previewNext"), QStringLiteral("Next"), [this] { showPage(page_ + 1); });
    // With no pages this asks for page -1, which showPage clamps to 0.
    lastAction_ =
        action(QStringLiteral("previewLast"), QStringLiteral("Last"), [this] { showPage(doc_.pageCount() - 1); });
    toolbar_->addSeparator();

    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("previewZoom"));
    // Item data -1 and -2 mark the two fitted modes, and the other items carry a percentage.
    // setFitWidth and setFitPage select items 0 and 1, so these two must stay first and in this
    // order.
    zoomBox_->addItem(QStringLiteral("Page width"), -1);
    zoomBox_->addItem(QStringLiteral("Whole page"), -2);
    for (int percent : {50, 75, 100, 150, 200, 300})
        zoomBox_->addItem(QStringLiteral("%1%").arg(percent), percent);
    toolbar_->addWidget(zoomBox_);
    // activated is emitted only on a user's choice, so the setCurrentIndex calls in setFitWidth
    // and setFitPage do not come back here.
    connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
        const int v = zoomBox_->itemData(index).toInt();
        if (v == -1)
            setFitWidth();
        else if (v == -2)
            setFitPage();
        else
            setZoom(v / 100.0);
    });
    toolbar_->addSeparator();
    printAction_ = action(QStringLiteral("previewPrint"), QStringLiteral("Print"), [this] { print(); });
    // The thumbnails are painted the first time the dock is toggled, not when the window opens.
    thumbnailsAction_ = action(QStringLiteral("previewThumbnails"), QStringLiteral("Thumbnails"), [this] {
        buildThumbnails();
        thumbDock_->setVisible(!thumbDock_->isVisible());
    });
    searchEdit_ = new QLineEdit(this);
    searchEdit_->setObjectName(QStringLiteral("previewSearchText"));
    searchEdit_->setPlaceholderText(QStringLiteral("Find text"));
    searchEdit_->setMaximumWidth(200);
    searchEditAction_ = toolbar_->addWidget(searchEdit_);
    searchAction_ = action(QStringLiteral("previewSearch"), QStringLiteral("Find"), [this] {
        if (!find(searchEdit_->text()))
            statusBar()->showMessage(QStringLiteral("\"%1\" was not found").arg(searchEdit_->text()), 5000);
    });
    // Enter in the search field runs the same action as the Find button.
    connect(searchEdit_, &QLineEdit::returnPressed, searchAction_, &QAction::trigger);

    thumbDock_ = new QDockWidget(QStringLiteral("Pages"), this);
    thumbDock_->setObjectName(QStringLiteral("previewThumbnailDock"));
    thumbList_ = new QListWidget(thumbDock_);
    thumbList_->setObjectName(QStringLiteral("previewThumbnailList"));
    thumbList_->setViewMode(QListView::IconMode);
    thumbList_->setFlow(QListView::TopToBottom);
    thumbList_->setIconSize(QSize(110, 140));
    thumbList_->setMovement(QListView::Static);
    thumbDock_->setWidget(thumbList_);
    addDockWidget(Qt::LeftDockWidgetArea, thumbDock_);
    thumbDock_->hide();
    // The row is the 0-based page. A row of -1 (no selection) or the page already shown is
    // ignored.
    connect(thumbList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != page_)
            showPage(row);
    });

    // Creates the status bar now, so it is in place before the first message.
    statusBar();
    // The viewport may not have its final size yet; the filter's resize handling runs applyZoom
    // again once it has.
    showPage(0);
}

ReportPreview::~ReportPreview() = default;

// The window is made on the heap. WA_DeleteOnClose deletes it when it closes, and the Qt::Window
// flag makes it top-level even when it has a parent.
ReportPreview *ReportPreview::open(RenderedDocument doc, QWidget *parent)
{
    auto *preview = new ReportPreview(std::move(doc), parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowFlag(Qt::Window);
    preview->showMaximized();
    return preview;
}

// Clamps to a valid index, for example 7 becomes 4 with five pages, -1 becomes 0, and anything
// becomes 0 with no pages. It then scrolls back to the top of the page.
void ReportPreview::showPage(int page)
{
    page_ = qBound(0, page, qMax(0, doc_.pageCount() - 1));
    applyZoom();
    updateControls();
    scroll_->verticalScrollBar()->setValue(0);
}

// In the fitted modes the zoom is worked out again from the viewport size less a 4-pixel margin.
// For example, a viewport 804 pixels wide and a Letter page 612 points wide at 96 DPI give 800 /
// (612 × 1.333), about 0.98. Whole page takes the smaller of the width and height factors, and
// neither mode goes below 0.05.
void ReportPreview::applyZoom()
{
    if (doc_.pageCount() > 0 && mode_ != ZoomMode::Factor) {
        const QSizeF size = doc_.pages[page_].size;
        const double dpp = logicalDpiX() / 72.0;
        const QSize room = scroll_->viewport()->size() - QSize(4, 4);
        const double byWidth = room.width() / (size.width() * dpp);
        const double byHeight = room.height() / (size.height() * dpp);
        zoom_ = qMax(0.05, mode_ == ZoomMode::FitWidth ? byWidth : qMin(byWidth, byHeight));
    }
    QRectF mark;
    // The mark shows only while the last find hit is on the page being shown, and its index is
    // checked against that page's items.
    if (findPage_ == page_ && findItem_ >= 0 && findItem_ < doc_.pages[page_].items.size())
        mark = doc_.pages[page_].items[findItem_].rect;
    view_->setPage(page_, zoom_, mark);
}

// With no pages the count is 0, so next, last and print are all disabled.
void ReportPreview::updateControls()
{
    const int count = doc_.pageCount();
    firstAction_->setEnabled(page_ > 0);
    priorAction_->setEnabled(page_ > 0);
    nextAction_->setEnabled(page_ < count - 1);
    lastAction_->setEnabled(page_ < count - 1);
    printAction_->setEnabled(count > 0);
    // Without the blocker, setValue would emit valueChanged and navigate again.
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(page_ + 1);
    thumbnailsAction_->setVisible(thumbnailsEnabled_);
    searchAction_->setVisible(searchEnabled_);
    searchEditAction_->setVisible(searchEnabled_);
    // Until buildThumbnails has filled the list there is no row to select.
    if (thumbnailsBuilt_) {
        const QSignalBlocker blockList(thumbList_);
        thumbList_->setCurrentRow(page_);
    }
}

// Turning thumbnails off also closes the dock if it is open.
void ReportPreview::setThumbnailsEnabled(bool on)
{
    thumbnailsEnabled_ = on;
    if (!on)
        thumbDock_->hide();
    updateControls();
}

void ReportPreview::setSearchEnabled(bool on)
{
    searchEnabled_ = on;
    updateControls();
}

// Any factor is held to the range 0.05 to 10; for example 25 becomes 10.
void ReportPreview::setZoom(double factor)
{
    mode_ = ZoomMode::Factor;
    zoom_ = qBound(0.05, factor, 10.0);
    applyZoom();
}

// Item 0 is "Page width" in the zoom box, as built in the constructor.
void ReportPreview::setFitWidth()
{
    mode_ = ZoomMode::FitWidth;
    zoomBox_->setCurrentIndex(0);
    applyZoom();
}

void ReportPreview::setFitPage()
{
    mode_ = ZoomMode::FitPage;
    zoomBox_->setCurrentIndex(1);
    applyZoom();
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The fitted zooms follow the viewport's size, which settles after the window's.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && mode_ != ZoomMode::Factor)
        applyZoom();
    return QMainWindow::eventFilter(watched, event);
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    // A window of its own, so Escape does not reach the designer or a dialog behind
    // it: the preview closes itself, as a dialog would.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // When the window was made by open(), closing it also deletes it.
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// An empty text or a document with no pages finds nothing. Otherwise the search starts after the
// last hit if that hit is on the shown page, and at the page's first item if it is not.
bool ReportPreview::find(const QString &text)
{
    if (text.isEmpty() || doc_.pageCount() == 0)
        return false;
    // Continue after the last find on the page shown; wrap round once.
    int startPage = page_, startItem = 0;
    if (findPage_ == page_)
        startItem = findItem_ + 1;
    const int pages = doc_.pageCount();
    // The loop runs one step more than there are pages, so the start page is searched a second
    // time from item 0 after the wrap. For example, with three pages, shown page 1 and the last
    // hit at item 4, it visits page 1 from item 5, then pages 2 and 0, then page 1 from item 0.
    for (int step = 0; step <= pages; ++step) {
        const int p = (startPage + step) % pages;
        const auto &items = doc_.pages[p].items;
        for (int i = step == 0 ? startItem : 0; i < items.size(); ++i) {
            // Only text items count, and the match is a substring in any letter case.
            if (items[i].kind == PageItem::Kind::Text && items[i].text.contains(text, Qt::CaseInsensitive)) {
                findPage_ = p;
                findItem_ = i;
                // The hit is stored before showPage, so applyZoom finds it and marks it.
                showPage(p);
                return true;
            }
        }
    }
    return false;
}

// A print handler, when set, replaces printing altogether. Otherwise it uses the printer the
// caller gave, or one the preview makes the first time and keeps. When setup returns false,
// nothing prints.
void ReportPreview::print()
{
    if (printHandler_) {
        printHandler_(doc_);
        return;
    }
    ReportPrinter *printer = printer_;
    if (!printer) {
        if (!ownPrinter_)
            ownPrinter_ = std::make_unique<ReportPrinter>();
        printer = ownPrinter_.get();
    }
    if (!printer->setup(this))
        return;
    QString error;
    if (!printer->print(doc_, &error))
        statusBar()->showMessage(error, 8000);
}

// Runs once. Each page is painted into an image scaled to fit the 110 by 140 icon with its aspect
// kept. For a Letter page the scale is min(110/612, 140/792), about 0.177, which gives 108 by 140
// pixels.
void ReportPreview::buildThumbnails()
{
    if (thumbnailsBuilt_)
        return;
    thumbnailsBuilt_ = true;
    const QSize icon = thumbList_->iconSize();
    for (int i = 0; i < doc_.pageCount(); ++i) {
        const QSizeF size = doc_.pages[i].size;
        const double scale = qMin(icon.width() / size.width(), icon.height() / size.height());
        QImage image((size * scale).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        paintPage(p, doc_, i);
        p.end();
        auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(image)), QString::number(i + 1), thumbList_);
        item->setTextAlignment(Qt::AlignHCenter);
    }
    // Blocked so that selecting the shown page's row does not emit currentRowChanged.
    const QSignalBlocker block(thumbList_);
    thumbList_->setCurrentRow(page_);
}

} // namespace report
