/*
 * Keeps two property panels in step with the report. showBand and showPage load a band's or the
 * page's settings into the controls. Every later user edit goes through a change method, which
 * builds the new settings and emits edited with an undo text and a merge id. An updating_ flag is
 * raised while a panel fills its own controls, so the signals those setters raise do not come back
 * as edits. BandPanel emits only when an edit really alters its stored BandProps; PagePanel
 * rebuilds a whole PageSetup and puts the controls back when the margins leave no room.
 */
#include "reports/engine/designer/bandpanel.h"

#include "reports/engine/designer/designercommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace report::designer {

namespace {

// Ids 0 to 9. change adds MergeProperty + 30 to them, so each band property gets a merge id of its
// own.
enum BandProperty {
    BHeight,
    BCanGrow,
    BBreakBefore,
    BBreakAfter,
    BFirstPage,
    BSource,
    BExpression,
    BName,
    BMaster,
    BIfEmpty
};
// Starting at 50 keeps page ids apart from band ids: page edits emit MergeProperty + 50 to + 55,
// band edits MergeProperty + 30 to + 39.
enum PageProperty { PTitle = 50, PPaper, POrientation, PCustomW, PCustomH, PMargin };

// Without keyboard tracking, valueChanged fires only when typing is finished (Enter or focus
// leaving). Typing "12" is then one edit, not one for "1" and another for "12".
QDoubleSpinBox *mmSpin(const QString &name, double min, double max)
{
    auto *s = new QDoubleSpinBox;
    s->setObjectName(name);
    s->setRange(min, max);
    s->setDecimals(2);
    s->setSuffix(QStringLiteral(" mm"));
    s->setKeyboardTracking(false);
    return s;
}

QCheckBox *check(const QString &name, const QString &text)
{
    auto *c = new QCheckBox(text);
    c->setObjectName(name);
    return c;
}

} // namespace

BandPanel::BandPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bandPanel"));
    auto *form = new QFormLayout(this);
    caption_ = new QLabel;
    caption_->setObjectName(QStringLiteral("bandCaptionLabel"));
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    form->addRow(caption_);
    height_ = mmSpin(QStringLiteral("bandHeightSpin"), 0, 5000);
    form->addRow(tr("Height"), height_);
    canGrow_ = check(QStringLiteral("canGrowCheck"), tr("Grows with its memos"));
    breakBefore_ = check(QStringLiteral("pageBreakBeforeCheck"), tr("New page before"));
    breakAfter_ = check(QStringLiteral("pageBreakAfterCheck"), tr("New page after"));
    onFirstPage_ = check(QStringLiteral("onFirstPageCheck"), tr("Print on the first page"));
    form->addRow(canGrow_);
    form->addRow(breakBefore_);
    form->addRow(breakAfter_);
    form->addRow(onFirstPage_);
    source_ = new QComboBox;
    source_->setObjectName(QStringLiteral("bandSourceCombo"));
    source_->setEditable(true);
    source_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    source_->setMinimumContentsLength(12);
    source_->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(tr("Data source"), source_);
    expression_ = new QLineEdit;
    expression_->setObjectName(QStringLiteral("groupExpressionEdit"));
    expressionButton_ = new QToolButton;
    expressionButton_->setObjectName(QStringLiteral("groupExpressionButton"));
    expressionButton_->setText(QStringLiteral("..."));
    auto *exprRow = new QHBoxLayout;
    exprRow->addWidget(expression_);
    exprRow->addWidget(expressionButton_);
    form->addRow(tr("Group on"), exprRow);
    expressionError_ = new QLabel;
    expressionError_->setObjectName(QStringLiteral("groupExpressionError"));
    expressionError_->setWordWrap(true);
    expressionError_->setStyleSheet(QStringLiteral("color: #b00020;"));
    form->addRow(expressionError_);
    subName_ = new QLineEdit;
    subName_->setObjectName(QStringLiteral("subDetailNameEdit"));
    form->addRow(tr("Name"), subName_);
    master_ = new QComboBox;
    master_->setObjectName(QStringLiteral("masterCombo"));
    master_->addItems({tr("After each detail row"), tr("Once, after the detail rows")});
    form->addRow(tr("Prints"), master_);
    printIfEmpty_ = check(QStringLiteral("printIfEmptyCheck"), tr("Header and footer without rows"));
    form->addRow(printIfEmpty_);

    // The height is rounded with roundMm before it reaches the props, so a value that rounds to
    // the stored height makes no edit.
    connect(height_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        change(
            tr("Resize band"), [v](BandProps &p) { p.height = roundMm(v); }, BHeight);
    });
    // One hookup serves the five check boxes. The pointer-to-member says which BandProps flag a
    // box writes, and property gives each box its merge id.
    auto flag = [this](QCheckBox *c, int property, bool BandProps::*member) {
        connect(c, &QCheckBox::toggled, this, [this, property, member](bool on) {
            change(
                tr("Change band"), [member, on](BandProps &p) { p.*member = on; }, property);
        });
    };
    flag(canGrow_, BCanGrow, &BandProps::canGrow);
    flag(breakBefore_, BBreakBefore, &BandProps::pageBreakBefore);
    flag(breakAfter_, BBreakAfter, &BandProps::pageBreakAfter);
    flag(onFirstPage_, BFirstPage, &BandProps::onFirstPage);
    flag(printIfEmpty_, BIfEmpty, &BandProps::printIfEmpty);
    // The combo is editable, so this fires on every keystroke as well as on picking an item.
    // Surrounding spaces are dropped, and with NoInsert a typed name never joins the list.
    connect(source_, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        change(
            tr("Change data source"), [t](BandProps &p) { p.source = t.trimmed(); }, BSource);
    });
    // Typing and the expression dialog both use this, so both record the edit and refresh the
    // error text in the same way.
    auto setExpression = [this](const QString &t) {
        change(
            tr("Change group expression"), [t](BandProps &p) { p.groupExpression = t; }, BExpression);
        updateExpressionError();
    };
    // textEdited fires only for the user's typing, not for the setText calls in showBand and in
    // the button handler.
    connect(expression_, &QLineEdit::textEdited, this, setExpression);
    // editExpression may be unset. It edits the current text in place, and the field changes only
    // when it returns true with a different text. setExpression is called by hand because setText
    // does not raise textEdited.
    connect(expressionButton_, &QToolButton::clicked, this, [this, setExpression] {
        QString text = expression_->text();
        if (editExpression && editExpression(text) && text != expression_->text()) {
            expression_->setText(text);
            setExpression(text);
        }
    });
    connect(subName_, &QLineEdit::textEdited, this, [this](const QString &t) {
        change(
            tr("Rename sub-detail"), [t](BandProps &p) { p.subName = t; }, BName);
    });
    // Index 1 means Master::Report and anything else means Master::Detail. This matches the item
    // order added above and the index that showBand sets.
    connect(master_, &QComboBox::currentIndexChanged, this, [this](int i) {
        change(
            tr("Change sub-detail"),
            [i](BandProps &p) { p.master = i == 1 ? SubDetail::Master::Report : SubDetail::Master::Detail; }, BMaster);
    });
}

// The blocker stops clear() and addItems from raising currentTextChanged, which would record a
// data-source change for the emptied combo. The typed text is then put back, whether or not it is
// among the new names.
void BandPanel::setSourceNames(const QStringList &names)
{
    const QSignalBlocker block(source_);
    const QString current = source_->currentText();
    source_->clear();
    source_->addItems(names);
    source_->setCurrentText(current);
}

// Copies props_, lets set change the copy, then compares. An edit that leaves the props as they
// were, such as a source retyped to the same name, emits nothing. props_ takes the new values
// before the signal, so the next edit builds on them.
void BandPanel::change(const QString &text, const std::function<void(BandProps &)> &set, int property)
{
    if (updating_)
        return;
    BandProps after = props_;
    set(after);
    if (after == props_)
        return;
    props_ = after;
    emit edited(text, after, MergeProperty + 30 + property);
}

// The message comes from checkExpression and shows only while the group field is enabled and a
// checker is set. Otherwise the label is cleared, so bands outside a group never keep an old
// message.
void BandPanel::updateExpressionError()
{
    expressionError_->setText(expression_->isEnabled() && checkExpression ? checkExpression(expression_->text())
                                                                          : QString());
}

// A ref that names no band disables the whole panel and leaves the controls holding the previous
// band's values.
void BandPanel::showBand(const Report &report, const BandRef &ref)
{
    const bool valid = findBand(report, ref) != nullptr;
    setEnabled(valid);
    caption_->setText(valid ? bandCaption(report, ref) : tr("No band"));
    if (!valid)
        return;
    // Until the reset below, the setters raise valueChanged, toggled and text signals, and
    // updating_ makes change return at once for each of them.
    updating_ = true;
    props_ = bandProps(report, ref);
    // Values that already match are left alone. For the line edits, this keeps the cursor and the
    // field's own undo history when the refreshed text is the one just typed.
    if (height_->value() != props_.height)
        height_->setValue(props_.height);
    canGrow_->setChecked(props_.canGrow);
    breakBefore_->setChecked(props_.pageBreakBefore);
    breakAfter_->setChecked(props_.pageBreakAfter);
    // The first-page option applies only to page header and footer bands. While disabled, the box
    // still shows the stored flag.
    onFirstPage_->setEnabled(ref.kind == BandKind::PageHeader || ref.kind == BandKind::PageFooter);
    onFirstPage_->setChecked(props_.onFirstPage);
    // The data source belongs to detail and sub-detail bands, and the group expression to group
    // bands.
    source_->setEnabled(ref.kind == BandKind::Detail || inSub(ref.kind));
    if (source_->currentText() != props_.source)
        source_->setCurrentText(props_.source);
    expression_->setEnabled(inGroup(ref.kind));
    expressionButton_->setEnabled(inGroup(ref.kind));
    if (expression_->text() != props_.groupExpression)
        expression_->setText(props_.groupExpression);
    // Name, printing mode and the empty-rows flag are editable only on sub-detail bands.
    for (QWidget *w : std::initializer_list<QWidget *>{subName_, master_, printIfEmpty_})
        w->setEnabled(inSub(ref.kind));
    if (subName_->text() != props_.subName)
        subName_->setText(props_.subName);
    master_->setCurrentIndex(props_.master == SubDetail::Master::Report ? 1 : 0);
    printIfEmpty_->setChecked(props_.printIfEmpty);
    updating_ = false;
    // Runs after updating_ is cleared and after the expression field's enabled state is set, since
    // that state decides whether a message shows.
    updateExpressionError();
}

PagePanel::PagePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pagePanel"));
    auto *form = new QFormLayout(this);
    titleEdit_ = new QLineEdit;
    titleEdit_->setObjectName(QStringLiteral("titleEdit"));
    form->addRow(tr("Report title"), titleEdit_);
    paper_ = new QComboBox;
    paper_->setObjectName(QStringLiteral("paperCombo"));
    // This order is the Paper enum order: change converts with Paper(index) and showPage with
    // int(paper).
    paper_->addItems({tr("Letter"), tr("A4"), tr("Custom")});
    form->addRow(tr("Paper"), paper_);
    orientation_ = new QComboBox;
    orientation_->setObjectName(QStringLiteral("orientationCombo"));
    orientation_->addItems({tr("Portrait"), tr("Landscape")});
    form->addRow(tr("Orientation"), orientation_);
    customWidth_ = mmSpin(QStringLiteral("customWidthSpin"), 10, 5000);
    customHeight_ = mmSpin(QStringLiteral("customHeightSpin"), 10, 5000);
    form->addRow(tr("Paper width"), customWidth_);
    form->addRow(tr("Paper height"), customHeight_);
    // Left, top, right, bottom is the argument order of QMarginsF, which change and showPage
    // follow when indexing margins_.
    const QStringList names{QStringLiteral("marginLeftSpin"), QStringLiteral("marginTopSpin"),
                            QStringLiteral("marginRightSpin"), QStringLiteral("marginBottomSpin")};
    const QStringList labels{tr("Left margin"), tr("Top margin"), tr("Right margin"), tr("Bottom margin")};
    for (int i = 0; i < 4; ++i) {
        margins_[i] = mmSpin(names[i], 0, 5000);
        form->addRow(labels[i], margins_[i]);
        // All four margin boxes share one merge id, PMargin.
        connect(margins_[i], &QDoubleSpinBox::valueChanged, this, [this] { change(tr("Change margins"), PMargin); });
    }
    connect(titleEdit_, &QLineEdit::textEdited, this, [this] { change(tr("Change title"), PTitle); });
    connect(paper_, &QComboBox::currentIndexChanged, this, [this] { change(tr("Change paper"), PPaper); });
    connect(orientation_, &QComboBox::currentIndexChanged, this,
            [this] { change(tr("Change orientation"), POrientation); });
    connect(customWidth_, &QDoubleSpinBox::valueChanged, this, [this] { change(tr("Change paper"), PCustomW); });
    connect(customHeight_, &QDoubleSpinBox::valueChanged, this, [this] { change(tr("Change paper"), PCustomH); });
}

// Reads every control, not only the one that changed, so the emitted PageSetup is complete. Each
// millimetre value passes through roundMm first.
void PagePanel::change(const QString &text, int property)
{
    if (updating_)
        return;
    PageSetup s;
    s.paper = Paper(paper_->currentIndex());
    s.landscape = orientation_->currentIndex() == 1;
    s.customSize = QSizeF(roundMm(customWidth_->value()), roundMm(customHeight_->value()));
    s.margins = QMarginsF(roundMm(margins_[0]->value()), roundMm(margins_[1]->value()), roundMm(margins_[2]->value()),
                          roundMm(margins_[3]->value()));
    const QSizeF size = s.sizeMm();
    // Margins that leave no room would make a file the loader refuses: put the
    // controls back instead.
    if (s.margins.left() + s.margins.right() >= size.width() || s.margins.top() + s.margins.bottom() >= size.height()) {
        // Example: on a page 100 mm wide, a 60 mm left and 40 mm right margin add up to 100, which
        // is not less than the width. The edit is refused, the last accepted title and set-up are
        // shown again, and nothing is emitted.
        Report r;
        r.title = title_;
        r.page = setup_;
        showPage(r);
        return;
    }
    // The title is taken only once the margins pass, so title_ and setup_ always hold the pair
    // last emitted or shown.
    title_ = titleEdit_->text();
    setup_ = s;
    emit edited(text, title_, s, MergeProperty + property);
}

// Stores the title and set-up that a refused change falls back to. It then fills the controls with
// updating_ raised, so their signals are ignored.
void PagePanel::showPage(const Report &report)
{
    updating_ = true;
    title_ = report.title;
    setup_ = report.page;
    if (titleEdit_->text() != report.title)
        titleEdit_->setText(report.title);
    paper_->setCurrentIndex(int(report.page.paper));
    orientation_->setCurrentIndex(report.page.landscape ? 1 : 0);
    // For named papers the custom size boxes are disabled, but they still show the stored size,
    // and change still reads it.
    customWidth_->setEnabled(report.page.paper == Paper::Custom);
    customHeight_->setEnabled(report.page.paper == Paper::Custom);
    customWidth_->setValue(report.page.customSize.width());
    customHeight_->setValue(report.page.customSize.height());
    margins_[0]->setValue(report.page.margins.left());
    margins_[1]->setValue(report.page.margins.top());
    margins_[2]->setValue(report.page.margins.right());
    margins_[3]->setValue(report.page.margins.bottom());
    updating_ = false;
}

} // namespace report::designer
