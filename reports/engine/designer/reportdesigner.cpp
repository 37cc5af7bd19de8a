/*
 * Runs the report designer window: a toolbox of element and band buttons, the canvas, and tabs of
 * element, band and page properties, all around one DesignerDocument. Each change is pushed onto
 * the document's undo stack as a command built from a before and an after copy. The document's
 * reportChanged and reset signals and the canvas's selection and current-band signals all lead to
 * refreshViews, which updates the panels, band list, action states and caption. Messages and file
 * choosers go through a DesignerPrompter, the host's if one is set, otherwise one the designer
 * owns.
 */
#include "reports/engine/designer/reportdesigner.h"

#include "reports/engine/designer/bandpanel.h"
#include "reports/engine/designer/designercanvas.h"
#include "reports/engine/designer/designercommands.h"
#include "reports/engine/designer/designerdocument.h"
#include "reports/engine/designer/designerprompter.h"
#include "reports/engine/designer/elementpanel.h"
#include "reports/engine/designer/expressiondialog.h"
#include "reports/engine/preview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace report::designer {

// Written in the "Title|patterns" form, like the image filter passed to the prompter below.
const QString ReportDesigner::FileFilter = QStringLiteral("Reports|*.QR2");

namespace {

const QString Caption = QStringLiteral("Report Designer");

// An empty key leaves the action without a shortcut; the object name lets the action be found by
// name.
QAction *makeAction(QObject *parent, const QString &name, const QString &text, const QKeySequence &key = {})
{
    auto *a = new QAction(text, parent);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

} // namespace

ReportDesigner::ReportDesigner(QWidget *parent) : QDialog(parent), doc_(new DesignerDocument(this))
{
    setObjectName(QStringLiteral("reportDesigner"));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    canvas_ = new DesignerCanvas(doc_);
    elementPanel_ = new ElementPanel;
    bandPanel_ = new BandPanel;
    pagePanel_ = new PagePanel;
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("statusLabel"));
    status_->setWordWrap(true);

    // buildActions reads the undo stack and canvas_->snap(), so it has to run after the document
    // and canvas exist.
    buildActions();
    auto *toolbar = new QToolBar;
    toolbar->setObjectName(QStringLiteral("designerToolBar"));
    toolbar->addActions({save_, saveAs_});
    toolbar->addSeparator();
    toolbar->addActions({undo_, redo_});
    toolbar->addSeparator();
    toolbar->addActions({cut_, copy_, paste_, delete_});
    toolbar->addSeparator();
    auto *alignButton = new QToolButton;
    alignButton->setObjectName(QStringLiteral("alignButton"));
    alignButton->setText(tr("Align"));
    alignButton->setPopupMode(QToolButton::InstantPopup);
    auto *alignMenu = new QMenu(alignButton);
    alignMenu->addActions(alignActions_);
    alignButton->setMenu(alignMenu);
    toolbar->addWidget(alignButton);
    toolbar->addSeparator();
    toolbar->addAction(snap_);
    auto *grid = new QDoubleSpinBox;
    grid->setObjectName(QStringLiteral("gridSpin"));
    grid->setRange(0.1, 50);
    grid->setDecimals(1);
    grid->setSuffix(tr(" mm"));
    grid->setValue(canvas_->grid());
    grid->setToolTip(tr("Grid step"));
    connect(grid, &QDoubleSpinBox::valueChanged, canvas_, &DesignerCanvas::setGrid);
    toolbar->addWidget(grid);
    auto *zoom = new QComboBox;
    zoom->setObjectName(QStringLiteral("zoomCombo"));
    // Each item's data is the zoom factor, so 125 becomes 1.25. Index 2 (100%) is chosen before
    // the connection is made, so this initial choice does not reach the canvas.
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        zoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    zoom->setCurrentIndex(2);
    connect(zoom, &QComboBox::currentIndexChanged, this,
            [this, zoom] { canvas_->setZoom(zoom->currentData().toDouble()); });
    toolbar->addWidget(zoom);
    toolbar->addSeparator();
    toolbar->addActions({preview_, close_});
    addActions(toolbar->actions());
    addActions(alignActions_);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("propertyTabs"));
    // Each panel sits in a resizable, frameless scroll area, so a tall panel scrolls inside its
    // tab.
    auto scrolled = [](QWidget *w) {
        auto *s = new QScrollArea;
        s->setWidget(w);
        s->setWidgetResizable(true);
        s->setFrameShape(QFrame::NoFrame);
        return s;
    };
    tabs_->addTab(scrolled(elementPanel_), tr("Element"));
    tabs_->addTab(scrolled(bandPanel_), tr("Band"));
    tabs_->addTab(scrolled(pagePanel_), tr("Page"));
    tabs_->setMinimumWidth(330);

    auto *splitter = new QSplitter;
    splitter->addWidget(buildToolbox());
    splitter->addWidget(canvas_);
    splitter->addWidget(tabs_);
    splitter->setStretchFactor(1, 1);
    // Starting widths of toolbox, canvas and tabs; the stretch factor gives all extra width on
    // resize to the canvas.
    splitter->setSizes({190, 700, 360});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);
    layout->addWidget(status_);
    resize(1280, 800);

    // The panels get callbacks instead of the designer itself. Both panels share one checker,
    // which tests against the current band's source.
    auto checker = [this](const QString &t) { return checkExpression(t); };
    elementPanel_->checkExpression = checker;
    elementPanel_->editExpression = [this](QString &t) { return editExpression(t); };
    elementPanel_->chooseColor = [this](const QColor &c) { return prompter().chooseColor(this, c); };
    // The image chooser starts in the report file's folder.
    elementPanel_->chooseImage = [this] {
        return prompter().openFileName(this, tr("Image"), QStringLiteral("Images|*.png;*.jpg;*.jpeg;*.bmp;*.gif"),
                                       QFileInfo(doc_->fileName()).absolutePath());
    };
    bandPanel_->checkExpression = checker;
    bandPanel_->editExpression = elementPanel_->editExpression;
    connect(elementPanel_, &ElementPanel::edited, this, &ReportDesigner::applyElementEdit);
    // The command records the band's current properties as before and the panel's values as after;
    // equal mergeIds fold repeated edits of one control into one undo step.
    connect(bandPanel_, &BandPanel::edited, this, [this](const QString &text, const BandProps &after, int mergeId) {
        const BandRef ref = canvas_->currentBand();
        doc_->undoStack()->push(new ChangeBandCommand(doc_, text, ref, bandProps(doc_->report(), ref), after, mergeId));
    });
    connect(pagePanel_, &PagePanel::edited, this,
            [this](const QString &text, const QString &title, const PageSetup &setup, int mergeId) {
                // Title and page setup are stored together, so one undo restores both.
                const ChangePageCommand::Page before{doc_->report().title, doc_->report().page};
                doc_->undoStack()->push(new ChangePageCommand(doc_, text, before, {title, setup}, mergeId));
            });
    // Selecting elements brings the Element tab forward; a band change with nothing selected moves
    // off the Element tab, which would then be empty.
    connect(canvas_, &DesignerCanvas::selectionChanged, this, [this] {
        refreshViews();
        if (!canvas_->selectedElements().isEmpty())
            tabs_->setCurrentIndex(0);
    });
    connect(canvas_, &DesignerCanvas::currentBandChanged, this, [this] {
        refreshViews();
        if (canvas_->selectedElements().isEmpty() && tabs_->currentIndex() == 0)
            tabs_->setCurrentIndex(1);
    });
    connect(doc_, &DesignerDocument::reportChanged, this, [this] { refreshViews(); });
    connect(doc_, &DesignerDocument::reset, this, [this] { refreshViews(); });
    // The caption's modified marker follows the undo stack's clean state.
    connect(doc_->undoStack(), &QUndoStack::cleanChanged, this, &ReportDesigner::updateCaption);
    // Starts on an empty untitled report, so the views have a document before any file is opened.
    doc_->startNew(QString());
    refreshViews();
}

ReportDesigner::~ReportDesigner()
{
    // The document is a child, destroyed after this destructor has run; its undo stack
    // then empties itself and signals a change that must not reach this half-destroyed
    // window.
    disconnect(doc_->undoStack(), nullptr, this, nullptr);
    disconnect(doc_, nullptr, this, nullptr);
}

void ReportDesigner::buildActions()
{
    save_ = makeAction(this, QStringLiteral("saveAction"), tr("Save"), QKeySequence::Save);
    saveAs_ = makeAction(this, QStringLiteral("saveAsAction"), tr("Save As..."), QKeySequence::SaveAs);
    undo_ = doc_->undoStack()->createUndoAction(this, tr("Undo"));
    undo_->setObjectName(QStringLiteral("undoAction"));
    undo_->setShortcut(QKeySequence::Undo);
    redo_ = doc_->undoStack()->createRedoAction(this, tr("Redo"));
    redo_->setObjectName(QStringLiteral("redoAction"));
    redo_->setShortcut(QKeySequence::Redo);
    cut_ = makeAction(this, QStringLiteral("cutAction"), tr("Cut"), QKeySequence::Cut);
    copy_ = makeAction(this, QStringLiteral("copyAction"), tr("Copy"), QKeySequence::Copy);
    paste_ = makeAction(this, QStringLiteral("pasteAction"), tr("Paste"), QKeySequence::Paste);
    delete_ = makeAction(this, QStringLiteral("deleteAction"), tr("Delete"), QKeySequence::Delete);
    // Each alignment becomes an action; how = how copies the value into the lambda, since the
    // loop's binding refers into this local list, which is gone once buildActions returns.
    const QList<std::tuple<Align, QString, QString>> aligns{
        {Align::Left, QStringLiteral("alignLeftAction"), tr("Align left")},
        {Align::Right, QStringLiteral("alignRightAction"), tr("Align right")},
        {Align::Top, QStringLiteral("alignTopAction"), tr("Align top")},
        {Align::Bottom, QStringLiteral("alignBottomAction"), tr("Align bottom")},
        {Align::HCenter, QStringLiteral("alignCenterAction"), tr("Centre horizontally")},
        {Align::VCenter, QStringLiteral("alignMiddleAction"), tr("Centre vertically")},
        {Align::SameWidth, QStringLiteral("sameWidthAction"), tr("Same width")},
        {Align::SameHeight, QStringLiteral("sameHeightAction"), tr("Same height")},
    };
    for (const auto &[how, name, text] : aligns) {
        QAction *a = makeAction(this, name, text);
        a->setToolTip(text + tr(" (to the first selected)"));
        connect(a, &QAction::triggered, this, [this, how = how] { align(how); });
        alignActions_ << a;
    }
    snap_ = makeAction(this, QStringLiteral("snapAction"), tr("Snap to grid"));
    snap_->setCheckable(true);
    snap_->setChecked(canvas_->snap());
    preview_ = makeAction(this, QStringLiteral("previewAction"), tr("Preview"), QKeySequence(Qt::CTRL | Qt::Key_R));
    close_ = makeAction(this, QStringLiteral("closeAction"), tr("Close"));

    connect(save_, &QAction::triggered, this, [this] { save(); });
    connect(saveAs_, &QAction::triggered, this, [this] { saveAs(); });
    // Copy runs first, so the clipboard already holds the elements when the delete command removes
    // them.
    connect(cut_, &QAction::triggered, this, [this] {
        copySelection();
        deleteSelection();
    });
    connect(copy_, &QAction::triggered, this, &ReportDesigner::copySelection);
    connect(paste_, &QAction::triggered, this, &ReportDesigner::paste);
    connect(delete_, &QAction::triggered, this, &ReportDesigner::deleteSelection);
    connect(snap_, &QAction::toggled, canvas_, &DesignerCanvas::setSnap);
    connect(preview_, &QAction::triggered, this, [this] { preview(); });
    connect(close_, &QAction::triggered, this, &QDialog::close);
}

QWidget *ReportDesigner::buildToolbox()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("toolbox"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *elements = new QGroupBox(tr("Elements"));
    auto *elementLayout = new QVBoxLayout(elements);
    const QList<std::pair<ElementKind, QString>> kinds{
        {ElementKind::Label, QStringLiteral("addLabelButton")},
        {ElementKind::Field, QStringLiteral("addFieldButton")},
        {ElementKind::Expression, QStringLiteral("addExpressionButton")},
        {ElementKind::Memo, QStringLiteral("addMemoButton")},
        {ElementKind::Image, QStringLiteral("addImageButton")},
        {ElementKind::Line, QStringLiteral("addLineButton")},
        {ElementKind::Rect, QStringLiteral("addRectButton")},
    };
    // One button per element kind; each adds that kind to the current band through addElement.
    for (const auto &[kind, name] : kinds) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setText(elementKindName(kind));
        b->setToolTip(tr("Adds a %1 to the current band").arg(elementKindName(kind).toLower()));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, [this, kind = kind] { addElement(kind); });
        elementLayout->addWidget(b);
    }
    layout->addWidget(elements);

    auto *bands = new QGroupBox(tr("Bands"));
    auto *bandLayout = new QVBoxLayout(bands);
    bandList_ = new QListWidget;
    bandList_->setObjectName(QStringLiteral("bandList"));
    // refreshBands sets refreshingBands_ while it rebuilds the list, so its own row changes do not
    // move the canvas; row -1 comes from a cleared list. A chosen row is the band at the same
    // index of bandsInOrder; the element selection is cleared and the scene's left edge at the top
    // is kept in view.
    connect(bandList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (refreshingBands_ || row < 0)
            return;
        const QList<BandRef> order = bandsInOrder(doc_->report());
        if (row < order.size()) {
            canvas_->selectElements({});
            canvas_->setCurrentBand(order[row]);
            canvas_->ensureVisible(canvas_->sceneRect().x(), 0, 1, 1);
        }
    });
    bandLayout->addWidget(bandList_, 1);
    auto *buttons = new QHBoxLayout;
    // Captures buttons by reference; it is only called while buildToolbox runs.
    auto tool = [&](const QString &name, const QString &text, const QString &tip) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        buttons->addWidget(b);
        return b;
    };
    addBandButton_ = tool(QStringLiteral("addBandButton"), tr("Add"), tr("Adds a band"));
    addBandButton_->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(addBandButton_);
    const QList<std::tuple<NewBand, QString, QString>> newBands{
        {NewBand::Title, QStringLiteral("addTitleBandAction"), tr("Title")},
        {NewBand::PageHeader, QStringLiteral("addPageHeaderBandAction"), tr("Page header")},
        {NewBand::ColumnHeader, QStringLiteral("addColumnHeaderBandAction"), tr("Column header")},
        {NewBand::Group, QStringLiteral("addGroupBandAction"), tr("Group (header and footer)")},
        {NewBand::Detail, QStringLiteral("addDetailBandAction"), tr("Detail")},
        {NewBand::SubDetail, QStringLiteral("addSubDetailBandAction"), tr("Sub-detail")},
        {NewBand::Header, QStringLiteral("addHeaderBandAction"), tr("Header of this group or sub-detail")},
        {NewBand::Footer, QStringLiteral("addFooterBandAction"), tr("Footer of this group or sub-detail")},
        {NewBand::Summary, QStringLiteral("addSummaryBandAction"), tr("Summary")},
        {NewBand::PageFooter, QStringLiteral("addPageFooterBandAction"), tr("Page footer")},
    };
    for (const auto &[what, name, text] : newBands) {
        QAction *a = makeAction(menu, name, text);
        connect(a, &QAction::triggered, this, [this, what = what] { addBand(what); });
        menu->addAction(a);
        // Each action is kept with its kind so updateActions can enable it by canAddBand.
        addBandActions_ << std::pair{what, a};
    }
    addBandButton_->setMenu(menu);
    removeBand_ = tool(QStringLiteral("removeBandButton"), tr("Remove"), tr("Removes the current band"));
    bandUp_ = tool(QStringLiteral("bandUpButton"), tr("Up"), tr("Moves the group or sub-detail up"));
    bandDown_ = tool(QStringLiteral("bandDownButton"), tr("Down"), tr("Moves the group or sub-detail down"));
    connect(removeBand_, &QToolButton::clicked, this, &ReportDesigner::removeCurrentBand);
    connect(bandUp_, &QToolButton::clicked, this, [this] { moveCurrentBand(-1); });
    connect(bandDown_, &QToolButton::clicked, this, [this] { moveCurrentBand(1); });
    bandLayout->addLayout(buttons);
    layout->addWidget(bands, 1);
    return box;
}

// The host's prompter wins; otherwise one DialogDesignerPrompter is made on first use and kept for
// the designer's life.
DesignerPrompter &ReportDesigner::prompter()
{
    if (prompter_)
        return *prompter_;
    if (!ownPrompter_)
        ownPrompter_ = std::make_unique<DialogDesignerPrompter>();
    return *ownPrompter_;
}

void ReportDesigner::setPrompter(DesignerPrompter *prompter)
{
    // Not owned by the designer; nullptr falls back to the built-in prompter.
    prompter_ = prompter;
}

// Sources feed the field picker, band source names and expression checks, so all views are
// refreshed at once.
void ReportDesigner::setDataSources(const QList<SourceFields> &sources)
{
    sources_ = sources;
    elementPanel_->setFieldChoices(fieldChoices(sources_));
    refreshViews();
}

void ReportDesigner::setEnvironment(std::function<ReportEnvironment()> environment)
{
    environment_ = std::move(environment);
}

// On failure the user sees the error and the designer switches to a new untitled report instead of
// a partly opened one; the return value tells the host which happened.
bool ReportDesigner::openFile(const QString &fileName)
{
    QString error;
    if (doc_->open(fileName, &error)) {
        status_->clear();
        updateCaption();
        return true;
    }
    prompter().message(this, Caption, error);
    doc_->startNew(QString());
    status_->setText(tr("%1 could not be opened; this is a new report.").arg(fileName));
    updateCaption();
    return false;
}

// Host sources come first, then each query of the report whose name is not there yet, compared
// without case; host "Orders" and query "orders" give one name.
QStringList ReportDesigner::sourceNames() const
{
    QStringList names;
    for (const SourceFields &s : sources_)
        names << s.name;
    for (const Query &q : doc_->report().queries)
        if (!names.contains(q.name, Qt::CaseInsensitive))
            names << q.name;
    return names;
}

QString ReportDesigner::checkExpression(const QString &text) const
{
    // The current band's source is passed too, so the result can change with the band that is
    // current.
    return designer::checkExpression(text, sources_, doc_->report(),
                                     bandSource(doc_->report(), canvas_->currentBand()));
}

// Returns false and leaves text as it was on Cancel; on OK text becomes the trimmed expression,
// which may still fail the check.
bool ReportDesigner::editExpression(QString &text)
{
    ExpressionDialog dialog(
        text, sources_, [this](const QString &t) { return checkExpression(t); }, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.expression();
    return true;
}

void ReportDesigner::refreshViews()
{
    const Report &r = doc_->report();
    const QList<ElementRef> selected = canvas_->selectedElements();
    // The element panel shows the first selected element and is told how many are selected; with
    // none selected it gets nullptr and 0.
    elementPanel_->showElement(selected.isEmpty() ? nullptr : findElement(r, selected.first()), int(selected.size()));
    bandPanel_->setSourceNames(sourceNames());
    bandPanel_->showBand(r, canvas_->currentBand());
    pagePanel_->showPage(r);
    refreshBands();
    updateActions();
    updateCaption();
}

// The list is rebuilt only when the captions differ, so a plain selection change keeps it as it
// is. The flag stops the rebuild and setCurrentRow from reaching the row handler; a current band
// missing from the order gives row -1, which leaves no row selected.
void ReportDesigner::refreshBands()
{
    refreshingBands_ = true;
    const Report &r = doc_->report();
    const QList<BandRef> order = bandsInOrder(r);
    QStringList captions;
    for (const BandRef &ref : order)
        captions << bandCaption(r, ref);
    QStringList shown;
    for (int i = 0; i < bandList_->count(); ++i)
        shown << bandList_->item(i)->text();
    if (shown != captions) {
        bandList_->clear();
        bandList_->addItems(captions);
    }
    bandList_->setCurrentRow(int(order.indexOf(canvas_->currentBand())));
    refreshingBands_ = false;
}

void ReportDesigner::updateActions()
{
    const Report &r = doc_->report();
    const qsizetype selected = canvas_->selectedElements().size();
    // Copy, cut and delete need one selected element; aligning needs at least two, since the
    // others are aligned to the first.
    for (QAction *a : {copy_, cut_, delete_})
        a->setEnabled(selected > 0);
    for (QAction *a : std::as_const(alignActions_))
        a->setEnabled(selected > 1);
    const BandRef band = canvas_->currentBand();
    for (const auto &[what, action] : std::as_const(addBandActions_))
        action->setEnabled(canAddBand(r, what, band));
    removeBand_->setEnabled(canRemoveBand(r, band));
    bandUp_->setEnabled(canMoveBand(r, band, -1));
    bandDown_->setEnabled(canMoveBand(r, band, 1));
}

void ReportDesigner::updateCaption()
{
    const QString file = doc_->fileName().isEmpty() ? tr("Untitled") : QFileInfo(doc_->fileName()).fileName();
    // Qt replaces [*] with its modified marker while setWindowModified is true.
    setWindowTitle(QStringLiteral("%1 - %2[*]").arg(Caption, file));
    setWindowModified(doc_->isModified());
}

// Each selected element is copied, edited and has its rectangle rounded; only elements that really
// change go into the command, and with no change nothing is pushed, so an edit that does nothing
// leaves no empty undo step.
void ReportDesigner::applyElementEdit(const QString &text, const std::function<void(Element &)> &edit, int mergeId)
{
    QList<ChangeElementsCommand::Change> changes;
    for (const ElementRef &ref : canvas_->selectedElements()) {
        const Element *e = findElement(doc_->report(), ref);
        if (!e)
            continue;
        Element after = *e;
        edit(after);
        after.rect = roundRect(after.rect);
        if (!sameElement(*e, after))
            changes << ChangeElementsCommand::Change{ref, *e, after};
    }
    if (!changes.isEmpty())
        doc_->undoStack()->push(new ChangeElementsCommand(doc_, text, changes, mergeId));
}

void ReportDesigner::addElement(ElementKind kind)
{
    const BandRef band = canvas_->currentBand();
    const Band *b = findBand(doc_->report(), band);
    if (!b)
        return;
    // A data field starts on the first field of the band's source, or of any source.
    QString field;
    const QString source = bandSource(doc_->report(), band);
    // The first source that has fields gives a default, but a match with the band's own source
    // replaces it and ends the search; with sources A(a1) and B(b1) and band source B the field is
    // "B.b1".
    for (const SourceFields &s : std::as_const(sources_)) {
        if (s.fields.isEmpty())
            continue;
        const bool own = s.name.compare(source, Qt::CaseInsensitive) == 0;
        if (field.isEmpty() || own)
            field = s.name + QLatin1Char('.') + s.fields.first();
        if (own)
            break;
    }
    Element e = newElement(kind, QPointF(0, 0), field);
    // Each new element a step further in, so that several added in a row stay apart.
    const double step = 2.0 * (b->elements.size() % 10);
    // With 3 elements in the band the step is 6: x is 6 and y is min(3, band height minus element
    // height) but not below 0, so 2 for a band 10 high and an element 8 high. The 11th element
    // starts at 0 again.
    e.rect.moveTo(step, std::max(0.0, std::min(step / 2, b->height - std::abs(e.rect.height()))));
    doc_->undoStack()->push(new AddElementsCommand(doc_, tr("Add %1").arg(elementKindName(kind).toLower()), band, {e}));
    canvas_->setFocus();
}

void ReportDesigner::copySelection()
{
    QList<Element> elements;
    for (const ElementRef &ref : canvas_->selectedElements())
        if (const Element *e = findElement(doc_->report(), ref))
            elements << *e;
    if (elements.isEmpty())
        return;
    // The designer's own format carries the elements for paste; the same bytes go on the clipboard
    // as plain text as well, and the clipboard takes the QMimeData.
    auto *mime = new QMimeData;
    const QByteArray data = elementsToClipboard(elements);
    mime->setData(QString::fromLatin1(ClipboardMime), data);
    mime->setText(QString::fromUtf8(data));
    QApplication::clipboard()->setMimeData(mime);
}

void ReportDesigner::paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // Only data in the designer's own format is pasted, always into the current band.
    if (!mime || !mime->hasFormat(QString::fromLatin1(ClipboardMime)))
        return;
    QList<Element> elements = elementsFromClipboard(mime->data(QString::fromLatin1(ClipboardMime)));
    const BandRef band = canvas_->currentBand();
    const Band *b = findBand(doc_->report(), band);
    if (elements.isEmpty() || !b)
        return;
    // Pasted over their originals they would hide them: move them off a little.
    bool covers = false;
    // If any pasted element matches a rectangle already in the band, all of them move by 2 in each
    // direction together, so their layout among themselves is kept.
    for (const Element &e : std::as_const(elements))
        for (const Element &other : b->elements)
            covers = covers || other.rect == e.rect;
    for (Element &e : elements) {
        if (covers)
            e.rect.translate(2, 2);
        e.line = 0;
    }
    doc_->undoStack()->push(new AddElementsCommand(doc_, tr("Paste"), band, elements));
}

void ReportDesigner::deleteSelection()
{
    const QList<ElementRef> refs = canvas_->selectedElements();
    if (!refs.isEmpty())
        doc_->undoStack()->push(new RemoveElementsCommand(doc_, tr("Delete"), refs));
}

// The aligned list is read by the same index as refs and rects; rectangles that do not move are
// left out, and a command is pushed only if one moves.
void ReportDesigner::align(Align how)
{
    const QList<ElementRef> refs = canvas_->selectedElements();
    QList<QRectF> rects;
    for (const ElementRef &ref : refs)
        rects << findElement(doc_->report(), ref)->rect;
    const QList<QRectF> aligned = alignRects(rects, how);
    QList<ChangeElementsCommand::Change> changes;
    for (qsizetype i = 0; i < refs.size(); ++i) {
        if (aligned[i] == rects[i])
            continue;
        const Element &before = *findElement(doc_->report(), refs[i]);
        Element after = before;
        after.rect = aligned[i];
        changes << ChangeElementsCommand::Change{refs[i], before, after};
    }
    if (!changes.isEmpty())
        doc_->undoStack()->push(new ChangeElementsCommand(doc_, tr("Align"), changes));
}

// Works on a copy of the report; the command stores the whole report before and after, with the
// current and the added band. A new band gets the first host source's name, or an empty name when
// there are no sources.
void ReportDesigner::addBand(NewBand what)
{
    const BandRef current = canvas_->currentBand();
    if (!canAddBand(doc_->report(), what, current))
        return;
    Report after = doc_->report();
    const QString source = sources_.isEmpty() ? QString() : sources_.first().name;
    const BandRef added = designer::addBand(after, what, current, source);
    doc_->undoStack()->push(new ChangeBandsCommand(doc_, tr("Add band"), doc_->report(), after, current, added));
}

void ReportDesigner::removeCurrentBand()
{
    const BandRef current = canvas_->currentBand();
    if (!canRemoveBand(doc_->report(), current))
        return;
    Report after = doc_->report();
    removeBand(after, current);
    const QList<BandRef> remaining = bandsInOrder(after);
    const QList<BandRef> before = bandsInOrder(doc_->report());
    // The band that now stands where the removed one stood.
    BandRef next =
        remaining.isEmpty() ? BandRef{} : remaining.value(std::min(before.indexOf(current), remaining.size() - 1));
    doc_->undoStack()->push(new ChangeBandsCommand(doc_, tr("Remove band"), doc_->report(), after, current, next));
}

// A step of -1 moves the band up and 1 down; moveBand returns the band's reference after the move
// for the command.
void ReportDesigner::moveCurrentBand(int step)
{
    const BandRef current = canvas_->currentBand();
    if (!canMoveBand(doc_->report(), current, step))
        return;
    Report after = doc_->report();
    const BandRef moved = moveBand(after, current, step);
    doc_->undoStack()->push(new ChangeBandsCommand(doc_, tr("Move band"), doc_->report(), after, current, moved));
}

// Renders with the host's environment if one is set, else a default one. Render errors go to the
// status line, e.g. "3 problem(s)" joined by "; ", and the preview still opens; nullptr is
// returned only when rendering throws.
ReportPreview *ReportDesigner::preview()
{
    try {
        const ReportEnvironment env = environment_ ? environment_() : ReportEnvironment{};
        RenderedDocument out = renderReport(doc_->report(), env);
        status_->setText(out.errors.isEmpty() ? QString()
                                              : tr("The preview met %n problem(s): %1", nullptr, int(out.errors.size()))
                                                    .arg(out.errors.join(QStringLiteral("; "))));
        return ReportPreview::open(std::move(out), this);
    } catch (const std::exception &e) {
        // The host's data may fail; the designer and its report stay as they are.
        prompter().message(this, Caption, tr("The preview failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    return nullptr;
}

// savedOnce_ stays true for the rest of the session and decides the result reject gives the host.
bool ReportDesigner::saveTo(const QString &fileName)
{
    QString error;
    if (!doc_->save(fileName, &error)) {
        prompter().message(this, Caption, error);
        return false;
    }
    savedOnce_ = true;
    status_->setText(tr("Saved %1").arg(QDir::toNativeSeparators(fileName)));
    updateCaption();
    return true;
}

// An untitled report goes through Save As.
bool ReportDesigner::save()
{
    return doc_->fileName().isEmpty() ? saveAs() : saveTo(doc_->fileName());
}

// An empty name means the chooser was cancelled; a name without suffix gets ".qr2", so "sales" is
// saved as "sales.qr2".
bool ReportDesigner::saveAs()
{
    QString file = prompter().saveFileName(this, tr("Save Report As"), FileFilter, doc_->fileName());
    if (file.isEmpty())
        return false;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".qr2");
    return saveTo(file);
}

// True means the caller may go on: nothing to save, saved, or changes discarded; false on Cancel
// or when saving fails or its chooser is cancelled.
bool ReportDesigner::maybeSave()
{
    if (!doc_->isModified())
        return true;
    const QString name = doc_->fileName().isEmpty() ? tr("the new report") : QFileInfo(doc_->fileName()).fileName();
    switch (prompter().yesNoCancel(this, Caption, tr("Save the changes to %1?").arg(name))) {
    case DesignerPrompter::Answer::Yes: return save();
    case DesignerPrompter::Answer::No: return true;
    case DesignerPrompter::Answer::Cancel: return false;
    }
    return false;
}

// Accepted tells the host that the report was saved at some point, even if later changes were
// discarded; Cancel or a failed save keeps the window open.
void ReportDesigner::reject()
{
    // Escape, Close and the window's close box all end here.
    if (maybeSave())
        done(savedOnce_ ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace report::designer
