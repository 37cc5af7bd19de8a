#pragma once
#include "reports/engine/renderedpage.h"

#include <QMainWindow>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QAction;
class QKeyEvent;
class QDockWidget;

namespace report {

class ReportPrinter;
class PageView;

// The preview window: one page at a time, page navigation, zoom (page width by
// default), printing, thumbnails and text search, the last two switchable by the
// caller. It never blocks: open() shows it maximised and it deletes itself on close.
class ReportPreview : public QMainWindow {
    Q_OBJECT
public:
    explicit ReportPreview(RenderedDocument doc, QWidget *parent = nullptr);
    ~ReportPreview() override;

    static ReportPreview *open(RenderedDocument doc, QWidget *parent = nullptr);

    const RenderedDocument &document() const { return doc_; }
    int currentPage() const { return page_; } // 0-based
    void showPage(int page);

    void setThumbnailsEnabled(bool on);
    void setSearchEnabled(bool on);
    bool thumbnailsEnabled() const { return thumbnailsEnabled_; }
    bool searchEnabled() const { return searchEnabled_; }

    // Zoom factor 1 shows the page at its printed size.
    void setZoom(double factor);
    void setFitWidth();
    void setFitPage();
    double zoom() const { return zoom_; }

    // Finds text (letter case ignored) after the current find; false when it is not
    // there. The found text is marked on its page.
    bool find(const QString &text);

    // The printer Print uses (with its dialog); without one the preview keeps its own.
    void setPrinter(ReportPrinter *printer) { printer_ = printer; }
    // Replaces what Print does (a host with its own printing, or a test).
    void setPrintHandler(std::function<void(const RenderedDocument &)> handler) { printHandler_ = std::move(handler); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class ZoomMode { Factor, FitWidth, FitPage };
    void applyZoom();
    void updateControls();
    void print();
    void buildThumbnails();

    RenderedDocument doc_;
    int page_ = 0;
    double zoom_ = 1;
    ZoomMode mode_ = ZoomMode::FitWidth;
    bool thumbnailsEnabled_ = true;
    bool searchEnabled_ = true;
    bool thumbnailsBuilt_ = false;
    int findPage_ = -1, findItem_ = -1;
    ReportPrinter *printer_ = nullptr;
    std::unique_ptr<ReportPrinter> ownPrinter_;
    std::function<void(const RenderedDocument &)> printHandler_;

    PageView *view_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QToolBar *toolbar_ = nullptr;
    QSpinBox *pageBox_ = nullptr;
    QLabel *pageCountLabel_ = nullptr;
    QComboBox *zoomBox_ = nullptr;
    QAction *firstAction_ = nullptr, *priorAction_ = nullptr, *nextAction_ = nullptr, *lastAction_ = nullptr;
    QAction *printAction_ = nullptr, *thumbnailsAction_ = nullptr, *searchAction_ = nullptr;
    QAction *searchEditAction_ = nullptr;
    QLineEdit *searchEdit_ = nullptr;
    QDockWidget *thumbDock_ = nullptr;
    QListWidget *thumbList_ = nullptr;
};

} // namespace report
