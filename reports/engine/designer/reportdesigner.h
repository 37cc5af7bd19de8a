#pragma once
#include "reports/engine/designer/designermodel.h"
#include "reports/engine/renderer.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QTabWidget;
class QToolButton;

namespace report {
class ReportPreview;
}

namespace report::designer {

class BandPanel;
class DesignerCanvas;
class DesignerDocument;
class DesignerPrompter;
class ElementPanel;
class PagePanel;

// The report designer: a modal window on one report file. The host gives it the
// names of its data sources with their fields, and the sources themselves for the
// preview; questions and file choosers go through a DesignerPrompter the host can
// replace.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit ReportDesigner(QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // Not owned; without one the designer shows Qt dialogs.
    void setPrompter(DesignerPrompter *prompter);
    void setDataSources(const QList<SourceFields> &sources);
    // What the preview prints from: the host's current data.
    void setEnvironment(std::function<ReportEnvironment()> environment);

    // Opens a report file; a path that names no file starts a new report to be saved
    // there. A file that cannot be loaded is reported and the designer starts a new
    // report without a file, so the bad file is never overwritten unasked.
    bool openFile(const QString &fileName);

    DesignerDocument *document() const { return doc_; }
    DesignerCanvas *canvas() const { return canvas_; }

    bool save();
    bool saveAs();
    void addElement(ElementKind kind);
    void copySelection();
    void paste();
    void deleteSelection();
    void align(Align how);
    void addBand(NewBand what);
    void removeCurrentBand();
    void moveCurrentBand(int step);
    // Lays the report out over the host's data and shows it; nullptr when there is
    // nothing to show.
    ReportPreview *preview();
    // The engine's complaint about an expression in the current band, or empty.
    QString checkExpression(const QString &text) const;

    // "Reports|*.QR2": the filter of the report file choosers.
    static const QString FileFilter;

public slots:
    void reject() override;

private:
    void buildActions();
    QWidget *buildToolbox();
    void refreshViews();
    void refreshBands();
    void updateActions();
    void updateCaption();
    void applyElementEdit(const QString &text, const std::function<void(Element &)> &edit, int mergeId);
    bool editExpression(QString &text);
    bool maybeSave();
    bool saveTo(const QString &fileName);
    QStringList sourceNames() const;
    DesignerPrompter &prompter();

    DesignerDocument *doc_;
    DesignerCanvas *canvas_;
    ElementPanel *elementPanel_;
    BandPanel *bandPanel_;
    PagePanel *pagePanel_;
    QTabWidget *tabs_;
    QListWidget *bandList_;
    QLabel *status_;
    QList<SourceFields> sources_;
    std::function<ReportEnvironment()> environment_;
    DesignerPrompter *prompter_ = nullptr;
    std::unique_ptr<DesignerPrompter> ownPrompter_;
    bool savedOnce_ = false;
    bool refreshingBands_ = false;

    QAction *save_, *saveAs_, *undo_, *redo_, *copy_, *cut_, *paste_, *delete_, *snap_, *preview_, *close_;
    QList<QAction *> alignActions_;
    QToolButton *removeBand_, *bandUp_, *bandDown_, *addBandButton_;
    QList<std::pair<NewBand, QAction *>> addBandActions_;
};

} // namespace report::designer
