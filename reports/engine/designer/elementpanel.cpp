/*
 * Shows one element's settings and turns each user change into an edited signal carrying an undo
 * caption, a function that applies the change to an Element, and a per-property id. showElement
 * fills every widget while updating_ is set, so those programmatic changes emit nothing; only
 * later user edits reach emitEdit. Widgets that don't fit the element's kind are disabled, and
 * each edit function checks the kind again before touching content fields. The host supplies
 * chooseColor, chooseImage, editExpression and checkExpression; any left empty makes its button do
 * nothing or leaves the error label blank.
 */
#include "reports/engine/designer/elementpanel.h"

#include "reports/engine/designer/designercommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace report::designer {

namespace {

// emitEdit sends MergeProperty plus one of these values, so each property gets its own id; PX and
// PY must stay first because the geometry handler captions property <= PY as Move and the rest as
// Resize.
enum Property {
    PName,
    PX,
    PY,
    PW,
    PH,
    PText,
    PField,
    PExpression,
    PFile,
    PFormat,
    PFont,
    PFontSize,
    PBold,
    PItalic,
    PUnderline,
    PAlign,
    PVAlign,
    PColor,
    PBackground,
    PFrame,
    PFrameWidth,
    PFrameColor,
    PPenWidth
};

QDoubleSpinBox *spin(const QString &name, double min, double max, int decimals, const QString &suffix)
{
    auto *s = new QDoubleSpinBox;
    s->setObjectName(name);
    s->setRange(min, max);
    s->setDecimals(decimals);
    s->setSuffix(suffix);
    // With keyboard tracking off, valueChanged fires only when typing ends (Enter or focus loss),
    // so one typed number makes one edit instead of one per keystroke.
    s->setKeyboardTracking(false);
    return s;
}

QCheckBox *check(const QString &name, const QString &text)
{
    auto *c = new QCheckBox(text);
    c->setObjectName(name);
    return c;
}

QComboBox *combo(const QString &name, const QStringList &items)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

// Skips the write when the value already matches, so refreshing the panel with an unchanged value
// leaves the spin box untouched.
void setSpin(QDoubleSpinBox *s, double v)
{
    if (s->value() != v)
        s->setValue(v);
}

// Skipping an unchanged text keeps the cursor where it is, since setText moves it to the end.
void setLine(QLineEdit *e, const QString &v)
{
    if (e->text() != v)
        e->setText(v);
}

QString colorText(const QColor &c)
{
    // An invalid colour shows as empty text, which the background row reads back as "no colour"; a
    // valid one shows as "#rrggbb".
    return c.isValid() ? c.name() : QString();
}

} // namespace

// Builds one colour row (label, text edit, "..." button) in the given grid row, returns the edit
// and hands the button back through button. Both typed and picked colours go through apply; any
// name other than "color" or "background" gets PFrameColor.
QLineEdit *ElementPanel::colorRow(const QString &name, QGridLayout *grid, int row, const QString &label,
                                  std::function<void(Element &, const QColor &)> set, bool noneAllowed,
                                  QToolButton **button)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name + QStringLiteral("Edit"));
    edit->setPlaceholderText(noneAllowed ? tr("none") : QString());
    auto *pick = new QToolButton;
    pick->setObjectName(name + QStringLiteral("Button"));
    pick->setText(QStringLiteral("..."));
    *button = pick;
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(pick, row, 2);
    const int property = name == QLatin1String("color")        ? PColor
                         : name == QLatin1String("background") ? PBackground
                                                               : PFrameColor;
    // An invalid colour is accepted only where noneAllowed, meaning no colour. The edit is
    // rewritten in normalised form, e.g. typing "red" becomes "#ff0000".
    auto apply = [this, edit, set, noneAllowed, property, label](const QColor &c) {
        if (!c.isValid() && !noneAllowed)
            return;
        setLine(edit, colorText(c));
        emitEdit(
            tr("Change %1").arg(label.toLower()), [set, c](Element &e) { set(e, c); }, property);
    };
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, apply, noneAllowed] {
        // Ignored while showElement is filling the panel.
        if (updating_)
            return;
        const QString t = edit->text().trimmed();
        // With noneAllowed, empty text means no colour; text QColor can't parse is otherwise
        // dropped without an edit.
        const QColor c = t.isEmpty() && noneAllowed ? QColor() : QColor::fromString(t);
        if (c.isValid() || (t.isEmpty() && noneAllowed))
            apply(c);
    });
    connect(pick, &QToolButton::clicked, this, [this, edit, apply] {
        // Without a chooser the "..." button does nothing.
        if (!chooseColor)
            return;
        // The picker starts from the colour in the edit. A cancelled picker gives an invalid
        // colour, which is ignored, so only emptying the text can clear a background.
        const QColor c = chooseColor(QColor::fromString(edit->text()));
        if (c.isValid())
            apply(c);
    });
    return edit;
}

// Lays everything out in a three-column grid: label, widget, and an optional button; add lets the
// widget span both remaining columns when there is no button. row is shared by add and the
// colorRow calls, which pass row++ themselves.
ElementPanel::ElementPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("elementPanel"));
    auto *grid = new QGridLayout(this);
    int row = 0;
    auto add = [&](const QString &label, QWidget *w, QWidget *extra = nullptr) {
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(w, row, 1, 1, extra ? 1 : 2);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };

    kindLabel_ = new QLabel;
    kindLabel_->setObjectName(QStringLiteral("elementKindLabel"));
    QFont bold = kindLabel_->font();
    bold.setBold(true);
    kindLabel_->setFont(bold);
    grid->addWidget(kindLabel_, row++, 0, 1, 3);

    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("nameEdit"));
    add(tr("Name"), name_);
    // Every geometry spin starts at ±5000 mm; showElement then raises the width and height minimum
    // to 0 for everything but lines.
    x_ = spin(QStringLiteral("xSpin"), -5000, 5000, 2, tr(" mm"));
    y_ = spin(QStringLiteral("ySpin"), -5000, 5000, 2, tr(" mm"));
    w_ = spin(QStringLiteral("widthSpin"), -5000, 5000, 2, tr(" mm"));
    h_ = spin(QStringLiteral("heightSpin"), -5000, 5000, 2, tr(" mm"));
    add(tr("Left"), x_);
    add(tr("Top"), y_);
    add(tr("Width"), w_);
    add(tr("Height"), h_);

    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("textEdit"));
    text_->setFixedHeight(54);
    add(tr("Text"), text_);
    field_ = new QComboBox;
    field_->setObjectName(QStringLiteral("fieldCombo"));
    // The field list comes from setFieldChoices; NoInsert keeps typed names out of that list while
    // still letting them be typed.
    field_->setEditable(true);
    field_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    field_->setMinimumContentsLength(12);
    field_->setInsertPolicy(QComboBox::NoInsert);
    add(tr("Field"), field_);
    expression_ = new QLineEdit;
    expression_->setObjectName(QStringLiteral("expressionEdit"));
    expressionButton_ = new QToolButton;
    expressionButton_->setObjectName(QStringLiteral("expressionButton"));
    expressionButton_->setText(QStringLiteral("..."));
    add(tr("Expression"), expression_, expressionButton_);
    // Filled by updateExpressionError, in red under the expression row.
    expressionError_ = new QLabel;
    expressionError_->setObjectName(QStringLiteral("expressionError"));
    expressionError_->setWordWrap(true);
    expressionError_->setStyleSheet(QStringLiteral("color: #b00020;"));
    grid->addWidget(expressionError_, row++, 1, 1, 2);
    file_ = new QLineEdit;
    file_->setObjectName(QStringLiteral("fileEdit"));
    fileButton_ = new QToolButton;
    fileButton_->setObjectName(QStringLiteral("fileButton"));
    fileButton_->setText(QStringLiteral("..."));
    add(tr("Image file"), file_, fileButton_);
    // The first, empty entry means no format; the combo is editable so other patterns can be
    // typed.
    format_ = combo(QStringLiteral("formatCombo"),
                    {QString(), QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("#,##0.00"),
                     QStringLiteral("0.000"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("MMM d, yyyy"),
                     QStringLiteral("hh:mm")});
    format_->setEditable(true);
    format_->setInsertPolicy(QComboBox::NoInsert);
    add(tr("Format"), format_);

    font_ = new QFontComboBox;
    font_->setObjectName(QStringLiteral("fontCombo"));
    font_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    font_->setMinimumContentsLength(12);
    add(tr("Font"), font_);
    fontSize_ = spin(QStringLiteral("fontSizeSpin"), 1, 500, 1, tr(" pt"));
    add(tr("Size"), fontSize_);
    bold_ = check(QStringLiteral("boldCheck"), tr("Bold"));
    italic_ = check(QStringLiteral("italicCheck"), tr("Italic"));
    underline_ = check(QStringLiteral("underlineCheck"), tr("Underline"));
    auto *styles = new QWidget;
    auto *styleRow = new QHBoxLayout(styles);
    styleRow->setContentsMargins(0, 0, 0, 0);
    styleRow->addWidget(bold_);
    styleRow->addWidget(italic_);
    styleRow->addWidget(underline_);
    add(QString(), styles);
    // The handlers and showElement convert by index to HAlign and VAlign, so these items must stay
    // in the enums' order.
    align_ = combo(QStringLiteral("alignCombo"), {tr("Left"), tr("Center"), tr("Right")});
    valign_ = combo(QStringLiteral("valignCombo"), {tr("Top"), tr("Middle"), tr("Bottom")});
    add(tr("Alignment"), align_);
    add(tr("Vertical"), valign_);

    // Text and frame colours reject empty text (noneAllowed false); only the background accepts it
    // as no colour.
    color_ = colorRow(
        QStringLiteral("color"), grid, row++, tr("Colour"), [](Element &e, const QColor &c) { e.color = c; }, false,
        &colorButton_);
    background_ = colorRow(
        QStringLiteral("background"), grid, row++, tr("Background"),
        [](Element &e, const QColor &c) { e.background = c; }, true, &backgroundButton_);
    frameLeft_ = check(QStringLiteral("frameLeftCheck"), tr("Left"));
    frameTop_ = check(QStringLiteral("frameTopCheck"), tr("Top"));
    frameRight_ = check(QStringLiteral("frameRightCheck"), tr("Right"));
    frameBottom_ = check(QStringLiteral("frameBottomCheck"), tr("Bottom"));
    auto *frames = new QWidget;
    auto *frameGrid = new QGridLayout(frames);
    frameGrid->setContentsMargins(0, 0, 0, 0);
    frameGrid->addWidget(frameLeft_, 0, 0);
    frameGrid->addWidget(frameTop_, 0, 1);
    frameGrid->addWidget(frameRight_, 1, 0);
    frameGrid->addWidget(frameBottom_, 1, 1);
    add(tr("Frame"), frames);
    frameWidth_ = spin(QStringLiteral("frameWidthSpin"), 0, 50, 2, tr(" pt"));
    add(tr("Frame width"), frameWidth_);
    frameColor_ = colorRow(
        QStringLiteral("frameColor"), grid, row++, tr("Frame colour"),
        [](Element &e, const QColor &c) { e.frame.color = c; }, false, &frameColorButton_);
    penWidth_ = spin(QStringLiteral("penWidthSpin"), 0, 50, 2, tr(" pt"));
    add(tr("Pen width"), penWidth_);
    // Stretching the row after the last one keeps all rows packed at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    // textEdited fires only on user typing, not on setText, so refreshes never rename the element.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString &t) {
        emitEdit(
            tr("Rename"), [t](Element &e) { e.name = t; }, PName);
    });
    // Each geometry spin sets one side of the rect through its function pointer, with the value
    // rounded by roundMm. For every kind but Line the size is then clamped to non-negative, so a
    // width of -3 becomes 0.
    auto geometry = [this](QDoubleSpinBox *s, int property, void (*set)(QRectF &, double)) {
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, property, set](double v) {
            emitEdit(
                property <= PY ? tr("Move") : tr("Resize"),
                [set, v](Element &e) {
                    set(e.rect, roundMm(v));
                    if (e.kind != ElementKind::Line)
                        e.rect.setSize(e.rect.size().expandedTo(QSizeF(0, 0)));
                },
                property);
        });
    };
    geometry(x_, PX, [](QRectF &r, double v) { r.moveLeft(v); });
    geometry(y_, PY, [](QRectF &r, double v) { r.moveTop(v); });
    geometry(w_, PW, [](QRectF &r, double v) { r.setWidth(v); });
    geometry(h_, PH, [](QRectF &r, double v) { r.setHeight(v); });
    // textChanged also fires on setPlainText; the updating_ guard in emitEdit keeps showElement
    // from producing an edit. Each keystroke emits one edit.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = text_->toPlainText();
        emitEdit(
            tr("Change text"),
            [t](Element &e) {
                // Only labels and memos take text; for a memo setContent also clears its other
                // contents.
                if (e.kind == ElementKind::Label || e.kind == ElementKind::Memo)
                    setContent(e, Content::Text, t);
            },
            PText);
    });
    // setFieldChoices blocks this signal, so only typing or picking from the list reaches it; the
    // field name is trimmed.
    connect(field_, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        emitEdit(
            tr("Change field"),
            [t](Element &e) {
                if (e.kind == ElementKind::Field || e.kind == ElementKind::Memo || e.kind == ElementKind::Image)
                    setContent(e, Content::Field, t.trimmed());
            },
            PField);
    });
    // Shared by typing and the "..." editor; after each change the error label is rechecked
    // against the new text.
    auto setExpression = [this](const QString &t) {
        emitEdit(
            tr("Change expression"),
            [t](Element &e) {
                if (e.kind == ElementKind::Expression || e.kind == ElementKind::Memo || e.kind == ElementKind::Image)
                    setContent(e, Content::Expression, t);
            },
            PExpression);
        updateExpressionError();
    };
    connect(expression_, &QLineEdit::textEdited, this, setExpression);
    connect(expressionButton_, &QToolButton::clicked, this, [this, setExpression] {
        QString text = expression_->text();
        // editExpression edits text in place and returns true when accepted; an unchanged result
        // is not written. setText doesn't emit textEdited, so setExpression is called explicitly.
        if (editExpression && editExpression(text) && text != expression_->text()) {
            expression_->setText(text);
            setExpression(text);
        }
    });
    connect(file_, &QLineEdit::textEdited, this, [this](const QString &t) {
        emitEdit(
            tr("Change image file"),
            [t](Element &e) {
                if (e.kind == ElementKind::Image)
                    setContent(e, Content::File, t);
            },
            PFile);
    });
    connect(fileButton_, &QToolButton::clicked, this, [this] {
        // No chooser, or a cancelled one, gives an empty name and leaves the element alone.
        // setText below doesn't emit textEdited, so the edit is sent from here.
        const QString f = chooseImage ? chooseImage() : QString();
        if (f.isEmpty())
            return;
        file_->setText(f);
        emitEdit(
            tr("Change image file"),
            [f](Element &e) {
                if (e.kind == ElementKind::Image)
                    setContent(e, Content::File, f);
            },
            PFile);
    });
    connect(format_, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        emitEdit(
            tr("Change format"),
            [t](Element &e) {
                // Format applies to textual kinds other than labels.
                if (isTextual(e.kind) && e.kind != ElementKind::Label)
                    e.format = t;
            },
            PFormat);
    });
    // Only the family is kept; other attributes of the chosen QFont are not stored.
    connect(font_, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
        const QString family = f.family();
        emitEdit(
            tr("Change font"), [family](Element &e) { e.font.family = family; }, PFont);
    });
    connect(fontSize_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        emitEdit(
            tr("Change font size"), [v](Element &e) { e.font.size = v; }, PFontSize);
    });
    // One edit per toggle. The four frame sides share PFrame and therefore one id.
    auto flag = [this](QCheckBox *c, int property, const QString &text, void (*set)(Element &, bool)) {
        connect(c, &QCheckBox::toggled, this, [this, property, text, set](bool on) {
            emitEdit(
                text, [set, on](Element &e) { set(e, on); }, property);
        });
    };
    flag(bold_, PBold, tr("Bold"), [](Element &e, bool on) { e.font.bold = on; });
    flag(italic_, PItalic, tr("Italic"), [](Element &e, bool on) { e.font.italic = on; });
    flag(underline_, PUnderline, tr("Underline"), [](Element &e, bool on) { e.font.underline = on; });
    flag(frameLeft_, PFrame, tr("Change frame"), [](Element &e, bool on) { e.frame.left = on; });
    flag(frameTop_, PFrame, tr("Change frame"), [](Element &e, bool on) { e.frame.top = on; });
    flag(frameRight_, PFrame, tr("Change frame"), [](Element &e, bool on) { e.frame.right = on; });
    flag(frameBottom_, PFrame, tr("Change frame"), [](Element &e, bool on) { e.frame.bottom = on; });
    connect(align_, &QComboBox::currentIndexChanged, this, [this](int i) {
        emitEdit(
            tr("Align text"), [i](Element &e) { e.align = HAlign(i); }, PAlign);
    });
    connect(valign_, &QComboBox::currentIndexChanged, this, [this](int i) {
        emitEdit(
            tr("Align text"), [i](Element &e) { e.valign = VAlign(i); }, PVAlign);
    });
    connect(frameWidth_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        emitEdit(
            tr("Change frame width"), [v](Element &e) { e.frame.width = v; }, PFrameWidth);
    });
    connect(penWidth_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        emitEdit(
            tr("Change pen width"), [v](Element &e) { e.penWidth = v; }, PPenWidth);
    });
}

// Drops every edit while updating_ is set; otherwise the id is MergeProperty plus property.
void ElementPanel::emitEdit(const QString &text, Edit edit, int property)
{
    if (!updating_)
        emit edited(text, edit, MergeProperty + property);
}

void ElementPanel::setFieldChoices(const QStringList &fields)
{
    // The blocker keeps clear and addItems from firing currentTextChanged, which would emit a
    // field edit. The current text is restored afterwards, so a field absent from the new list
    // (e.g. "Orders.Total") stays shown.
    const QSignalBlocker block(field_);
    const QString current = field_->currentText();
    field_->clear();
    field_->addItems(fields);
    field_->setCurrentText(current);
}

void ElementPanel::updateExpressionError()
{
    // No error is shown for kinds without an expression, for an empty one, or when no checker is
    // set.
    const bool has = expression_->isEnabled() && !expression_->text().isEmpty();
    expressionError_->setText(has && checkExpression ? checkExpression(expression_->text()) : QString());
}

// A null element disables the whole panel and leaves the old values in the widgets. With count 3
// and a field, the label reads "Field (and 2 more)".
void ElementPanel::showElement(const Element *e, int count)
{
    setEnabled(e != nullptr);
    if (!e) {
        kindLabel_->setText(tr("No element selected"));
        return;
    }
    // Every setter below runs with updating_ set, so none emits an edit; it is cleared only once
    // all widgets are filled.
    updating_ = true;
    kind_ = e->kind;
    kindLabel_->setText(count > 1 ? tr("%1 (and %n more)", nullptr, count - 1).arg(elementKindName(e->kind))
                                  : elementKindName(e->kind));
    const ElementKind k = e->kind;
    const bool textual = isTextual(k);
    setLine(name_, e->name);
    setSpin(x_, e->rect.x());
    setSpin(y_, e->rect.y());
    // The minimum must change before the value is set: with a minimum of 0 still in place, a
    // line's width of -20 would be clamped and shown as 0.
    w_->setMinimum(k == ElementKind::Line ? -5000 : 0);
    h_->setMinimum(k == ElementKind::Line ? -5000 : 0);
    setSpin(w_, e->rect.width());
    setSpin(h_, e->rect.height());
    text_->setEnabled(k == ElementKind::Label || k == ElementKind::Memo);
    // Compared first so an unchanged text doesn't reset the editor's cursor.
    if (text_->toPlainText() != e->text)
        text_->setPlainText(e->text);
    field_->setEnabled(k == ElementKind::Field || k == ElementKind::Memo || k == ElementKind::Image);
    if (field_->currentText() != e->field)
        field_->setCurrentText(e->field);
    const bool hasExpression = k == ElementKind::Expression || k == ElementKind::Memo || k == ElementKind::Image;
    expression_->setEnabled(hasExpression);
    expressionButton_->setEnabled(hasExpression);
    setLine(expression_, e->expression);
    file_->setEnabled(k == ElementKind::Image);
    fileButton_->setEnabled(k == ElementKind::Image);
    setLine(file_, e->file);
    format_->setEnabled(textual && k != ElementKind::Label);
    if (format_->currentText() != e->format)
        format_->setCurrentText(e->format);
    // Font controls are enabled only for textual kinds; horizontal alignment also applies to
    // images.
    for (QWidget *w : std::initializer_list<QWidget *>{font_, fontSize_, bold_, italic_, underline_, valign_})
        w->setEnabled(textual);
    if (font_->currentFont().family() != e->font.family)
        font_->setCurrentFont(QFont(e->font.family));
    setSpin(fontSize_, e->font.size);
    bold_->setChecked(e->font.bold);
    italic_->setChecked(e->font.italic);
    underline_->setChecked(e->font.underline);
    align_->setEnabled(textual || k == ElementKind::Image);
    align_->setCurrentIndex(int(e->align));
    valign_->setCurrentIndex(int(e->valign));
    // Images take no colour, and lines take no background.
    color_->setEnabled(k != ElementKind::Image);
    colorButton_->setEnabled(k != ElementKind::Image);
    setLine(color_, colorText(e->color));
    background_->setEnabled(k != ElementKind::Line);
    backgroundButton_->setEnabled(k != ElementKind::Line);
    setLine(background_, colorText(e->background));
    // Frames apply to textual kinds and images; pen width only to lines and rects.
    const bool framed = textual || k == ElementKind::Image;
    for (QWidget *w : std::initializer_list<QWidget *>{frameLeft_, frameTop_, frameRight_, frameBottom_, frameWidth_,
                                                       frameColor_, frameColorButton_})
        w->setEnabled(framed);
    frameLeft_->setChecked(e->frame.left);
    frameTop_->setChecked(e->frame.top);
    frameRight_->setChecked(e->frame.right);
    frameBottom_->setChecked(e->frame.bottom);
    setSpin(frameWidth_, e->frame.width);
    setLine(frameColor_, colorText(e->frame.color));
    penWidth_->setEnabled(k == ElementKind::Line || k == ElementKind::Rect);
    setSpin(penWidth_, e->penWidth);
    updating_ = false;
    // Run after updating_ is cleared so the label reflects the newly shown element's expression.
    updateExpressionError();
}

} // namespace report::designer
