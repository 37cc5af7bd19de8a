/*
 * Makes program windows usable from the keyboard and by screen readers. prepareForKeyboard makes
 * three passes over one window, in order: labels get buddies from their layouts, buttons get free
 * mnemonics, and focusable controls get accessible names, read partly from those buddies. A
 * KeyboardWatch filter on the application reruns this when a program window shows or activates,
 * and names table cell editors as they appear. It also turns Ctrl+Tab into leaving multi-line
 * texts and plain tables through moveFocusOutOf. Each pass keeps to one window by comparing each
 * widget's window().
 */
#include "shell/keyboardaccess.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

namespace {

// The name this code gave a control, so that a later run may replace it when its
// source changed, while a name set by hand stays.
constexpr char GivenName[] = "verodanGivenAccessibleName";

// Follows the focus proxy chain to its end, the widget that really takes the focus; null stays
// null.
QWidget *deepestProxy(QWidget *w)
{
    while (w && w->focusProxy())
        w = w->focusProxy();
    return w;
}

bool takesTabFocus(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// The caption as shown: mnemonic marks gone, "&&" kept as one '&'.
QString shownCaption(QString text)
{
    if (Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    QString out;
    // A '&' skips to the next character and keeps it: "&Save && Exit" gives "Save & Exit". A lone
    // '&' at the very end is kept.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out.simplified();
}

QString labelName(const QString &text)
{
    QString name = shownCaption(text);
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

bool hasLetter(const QString &text)
{
    // Digits count too, so a label showing only "1" has a caption, while an empty one or one of
    // punctuation only does not.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The layout holding w directly, searched from the top layout of w's parent.
QLayout *layoutHolding(QLayout *layout, QWidget *w)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(w) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *found = layoutHolding(layout->itemAt(i)->layout(), w))
            return found;
    return nullptr;
}

bool isInput(QWidget *w)
{
    // Labels and buttons are never inputs; other widgets count when the end of their focus proxy
    // chain takes Tab focus.
    return w && !qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w) && takesTabFocus(deepestProxy(w));
}

// The input that follows label in its layout: beside it in a grid, next in a row.
QWidget *inputAfter(QLabel *label)
{
    QWidget *parent = label->parentWidget();
    QLayout *layout = parent ? layoutHolding(parent->layout(), label) : nullptr;
    if (!layout)
        return nullptr;
    const int index = layout->indexOf(label);
    // In a grid only the cell right of the label's span counts: a label at row 2, column 0,
    // spanning one column, looks at (2, 1).
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        QLayoutItem *next = grid->itemAtPosition(row, column + columnSpan);
        QWidget *w = next ? next->widget() : nullptr;
        return isInput(w) ? w : nullptr;
    }
    // In a row, spacers and labels without a letter or digit are passed over; a captioned label or
    // any other non-input widget ends the search empty.
    for (int i = index + 1; i < layout->count(); ++i) {
        QWidget *w = layout->itemAt(i)->widget();
        if (!w)
            continue;
        if (qobject_cast<QLabel *>(w) && hasLetter(static_cast<QLabel *>(w)->text()))
            return nullptr; // that one has a label of its own
        if (isInput(w))
            return w;
        if (!qobject_cast<QLabel *>(w))
            return nullptr;
    }
    return nullptr;
}

// The text of the nearest label before w in its row, numbered when inputs between
// them took it already ("Param", "Param 2"); empty when there is none.
QString precedingLabel(QWidget *w)
{
    QWidget *parent = w->parentWidget();
    QLayout *layout = parent ? layoutHolding(parent->layout(), w) : nullptr;
    if (!layout || qobject_cast<QGridLayout *>(layout))
        return {};
    int taken = 0;
    for (int i = layout->indexOf(w) - 1; i >= 0; --i) {
        QWidget *before = layout->itemAt(i)->widget();
        if (auto *label = qobject_cast<QLabel *>(before); label && hasLetter(label->text())) {
            const QString name = labelName(label->text());
            return taken == 0 ? name : QStringLiteral("%1 %2").arg(name).arg(taken + 1);
        }
        // Counts only when w itself is an input: in "Param [edit] [edit]" the second edit gets
        // "Param 2", while buttons after the edits all get plain "Param".
        if (isInput(before) && isInput(w))
            ++taken;
    }
    return {};
}

bool ownedBy(QWidget *w, QWidget *window)
{
    return w->window() == window;
}

void giveBuddies(QWidget *window, const QList<QLabel *> &labels)
{
    // Inputs that already have a label are collected first so no input becomes the buddy of two
    // labels; among the rest, the first label in findChildren order wins.
    QSet<QWidget *> labelled;
    for (QLabel *l : labels)
        if (l->buddy())
            labelled.insert(l->buddy());
    for (QLabel *l : labels) {
        // findChildren also reaches labels of child windows, so ownedBy keeps the pass to this
        // window; labels whose shown caption has no letter or digit are skipped.
        if (l->buddy() || !hasLetter(shownCaption(l->text())) || !ownedBy(l, window))
            continue;
        QWidget *input = inputAfter(l);
        if (input && !labelled.contains(input)) {
            l->setBuddy(input);
            labelled.insert(input);
        }
    }
}

// Where in text a letter no other control uses sits: a word's first letter, else any.
qsizetype freeMnemonicPosition(const QString &text, const QSet<QChar> &used)
{
    // Letters are compared upper case, as mnemonicOf returns them. With 'O' taken, "Open file"
    // gives 5, the 'f' that starts the second word; only when no word start is free is any free
    // letter or digit taken.
    auto freeAt = [&](qsizetype i) { return text[i].isLetterOrNumber() && !used.contains(text[i].toUpper()); };
    for (qsizetype i = 0; i < text.size(); ++i)
        if ((i == 0 || !text[i - 1].isLetterOrNumber()) && freeAt(i))
            return i;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (freeAt(i))
            return i;
    return -1;
}

void giveMnemonics(QWidget *window, const QList<QLabel *> &labels)
{
    QSet<QChar> used;
    auto note = [&used](const QString &text) {
        if (const QChar c = mnemonicOf(text); !c.isNull())
            used.insert(c);
    };
    // Letters in use are gathered from menus, buttons, buddied labels, group titles and tab
    // captions before any new one is chosen, so a new mnemonic takes none of them.
    if (auto *main = qobject_cast<QMainWindow *>(window); main && main->menuWidget())
        for (QAction *a : main->menuWidget()->actions())
            note(a->text());
    if (auto *bar = window->findChild<QMenuBar *>(); bar && ownedBy(bar, window))
        for (QAction *a : bar->actions())
            note(a->text());
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons)
        if (ownedBy(b, window))
            note(b->text());
    for (QLabel *l : labels)
        if (l->buddy() && ownedBy(l, window))
            note(l->text());
    for (QGroupBox *g : window->findChildren<QGroupBox *>())
        if (ownedBy(g, window))
            note(g->title());
    for (QTabBar *t : window->findChildren<QTabBar *>())
        if (ownedBy(t, window))
            for (int i = 0; i < t->count(); ++i)
                note(t->tabText(i));

    auto mark = [&used](const QString &text) -> QString {
        // Text with any '&', even a literal "&&", is left as it is, as is text with no letter or
        // digit; a text with no free letter gets no mark.
        if (text.contains(QLatin1Char('&')) || !hasLetter(text))
            return {};
        const qsizetype at = freeMnemonicPosition(text, used);
        if (at < 0)
            return {};
        used.insert(text[at].toUpper());
        return QString(text).insert(at, QLatin1Char('&'));
    };
    for (QAbstractButton *b : buttons) {
        // Buttons of grids' headers, tab bars and the like show no caption of their own.
        if (!ownedBy(b, window) || b->text().isEmpty() || qobject_cast<QTabBar *>(b->parentWidget()))
            continue;
        if (const QString marked = mark(b->text()); !marked.isEmpty())
            b->setText(marked);
    }
}

// The tab's caption when w lies on a page of a tab widget.
QString tabCaptionOf(QWidget *w)
{
    // A tab widget's page is a child of its internal QStackedWidget, whose parent is the
    // QTabWidget; the walk starts at w itself and takes the first tab page met below the window.
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(p->parentWidget());
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs) {
            const int index = tabs->indexOf(p);
            if (index >= 0)
                return shownCaption(tabs->tabText(index));
        }
    }
    return {};
}

QString groupTitleOf(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto *g = qobject_cast<QGroupBox *>(p); g && !labelName(g->title()).isEmpty())
            return labelName(g->title());
    return {};
}

// The table that keeps Tab for its cells, that w is or lies in (a cell editor).
QAbstractItemView *tabbingTable(QWidget *w)
{
    // Only the nearest item view counts: if it does not keep Tab, no outer view is looked at.
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        if (auto *view = qobject_cast<QAbstractItemView *>(p))
            return view->tabKeyNavigation() ? view : nullptr;
    return nullptr;
}

QString nameFor(QWidget *w, const QHash<QWidget *, QLabel *> &labelOf)
{
    // The first source that gives text wins: buddy label, button caption, group title, tool tip,
    // placeholder, row label, tab, enclosing group, window title without its "[*]" mark, then the
    // object name.
    if (QLabel *l = labelOf.value(w); l && !labelName(l->text()).isEmpty())
        return labelName(l->text());
    if (auto *b = qobject_cast<QAbstractButton *>(w); b && !shownCaption(b->text()).isEmpty()) {
        // A button captioned "1", "2" ... is numbered within what its row's label says.
        const QString caption = shownCaption(b->text());
        // Only letters count here, so a button "1" after a row label "Param" becomes "Param 1",
        // while "Apply" stays as it is.
        const bool words = std::any_of(caption.begin(), caption.end(), [](QChar c) { return c.isLetter(); });
        const QString row = words ? QString() : precedingLabel(w);
        return row.isEmpty() ? caption : row + QLatin1Char(' ') + caption;
    }
    if (auto *g = qobject_cast<QGroupBox *>(w); g && !g->title().isEmpty())
        return shownCaption(g->title());
    if (!w->toolTip().isEmpty())
        return shownCaption(w->toolTip());
    if (auto *e = qobject_cast<QLineEdit *>(w); e && !e->placeholderText().isEmpty())
        return e->placeholderText();
    if (qobject_cast<QTabBar *>(w))
        return QStringLiteral("Pages");
    if (const QString row = precedingLabel(w); !row.isEmpty())
        return row;
    if (const QString tab = tabCaptionOf(w); !tab.isEmpty())
        return tab;
    if (const QString group = groupTitleOf(w); !group.isEmpty())
        return group;
    QString title = w->window()->windowTitle();
    title.remove(QStringLiteral("[*]"));
    if (!title.trimmed().isEmpty())
        return title.trimmed();
    return w->objectName();
}

void giveNames(QWidget *window, const QList<QLabel *> &labels)
{
    QHash<QWidget *, QLabel *> labelOf;
    for (QLabel *l : labels)
        if (l->buddy())
            labelOf.insert(deepestProxy(l->buddy()), l);
    QList<QWidget *> controls = window->findChildren<QWidget *>();
    controls.prepend(window);
    for (QWidget *w : std::as_const(controls)) {
        if (!ownedBy(w, window) || w->focusProxy() || !takesTabFocus(w))
            continue;
        const QString given = w->property(GivenName).toString();
        // A name differing from the one this code stored was set elsewhere and stays; one it gave
        // is recomputed, so a label renamed from "Param" to "Width" renames its input on the next
        // run.
        if (!w->accessibleName().isEmpty() && w->accessibleName() != given)
            continue;
        const QString name = nameFor(w, labelOf);
        if (name != w->accessibleName()) {
            w->setAccessibleName(name);
            w->setProperty(GivenName, name);
        }
    }
}

bool isProgramWindow(QWidget *w)
{
    // Only top-level windows of plain Window or Dialog type qualify; popups, tool windows, tool
    // tips and the like are skipped.
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    // Qt's own dialogs come with their keys and names.
    return !qobject_cast<QMessageBox *>(w) && !qobject_cast<QFileDialog *>(w) && !qobject_cast<QInputDialog *>(w)
           && !qobject_cast<QProgressDialog *>(w) && !qobject_cast<QColorDialog *>(w)
           && !qobject_cast<QFontDialog *>(w);
}

class KeyboardWatch : public QObject {
public:
    using QObject::QObject;

protected:
    // A table's cell editor, made as the cell opens, is named after its column. It is
    // named as it shows: in a window that is not active it gets the focus without a
    // focus event.
    static void nameCellEditor(QWidget *w)
    {
        if (!w->accessibleName().isEmpty() || w->isWindow())
            return;
        // A cell editor sits on the view's viewport, so the view is its grandparent; the viewport
        // check keeps out other grandchildren of the view. An empty column header falls back to
        // the view's own name.
        auto *view = qobject_cast<QAbstractItemView *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        if (!view || !view->model() || w->parentWidget() != view->viewport())
            return;
        const QString title = view->model()->headerData(view->currentIndex().column(), Qt::Horizontal).toString();
        w->setAccessibleName(title.isEmpty() ? view->accessibleName() : title);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        switch (event->type()) {
        // Both Show and WindowActivate rerun the preparation, so texts changed while the window
        // was hidden or inactive are taken in.
        case QEvent::Show:
            nameCellEditor(w);
            if (isProgramWindow(w))
                prepareForKeyboard(w);
            break;
        case QEvent::WindowActivate:
            if (isProgramWindow(w))
                prepareForKeyboard(w);
            break;
        case QEvent::FocusIn: nameCellEditor(w); break;
        case QEvent::KeyPress: {
            // A multi-line text or a plain table keeps Tab for itself; Ctrl+Tab leaves
            // it, as it leaves a data grid (which sees to it itself: its open cell
            // editor stores its text first).
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
                || !(key->modifiers() & Qt::ControlModifier))
                break;
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w))
                return moveFocusOutOf(w, forward);
            if (QAbstractItemView *table = tabbingTable(w); table && !table->inherits("DBGrid"))
                return moveFocusOutOf(table, forward);
            break;
        }
        default: break;
        }
        return false;
    }
};

} // namespace

QChar mnemonicOf(const QString &text)
{
    // A doubled '&' is a literal and is skipped as a pair: "Save && &Exit" gives 'E', "&&Save"
    // gives null, and a '&' as the last character marks nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toUpper();
        ++i;
    }
    return {};
}

bool moveFocusOutOf(QWidget *from, bool forward)
{
    QWidget *window = from->window();
    QWidget *candidate = from;
    // The chain is a ring through every widget of the program: once round at most.
    for (;;) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == from)
            return false;
        QWidget *target = deepestProxy(candidate);
        // Candidates are judged by the end of their proxy chain; anything inside from or in
        // another window is passed over, as are hidden, disabled and non-Tab widgets.
        if (target == from || from->isAncestorOf(target) || target->window() != window)
            continue;
        if (!takesTabFocus(target) || !target->isVisible() || !target->isEnabled())
            continue;
        target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
}

void prepareForKeyboard(QWidget *window)
{
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    // Order matters: mnemonics read the buddies set by the first pass, and names read them through
    // labelOf.
    giveBuddies(window, labels);
    giveMnemonics(window, labels);
    giveNames(window, labels);
}

void prepareWindowsForKeyboard()
{
    // The QPointer makes a second call return at once while the watch lives; once the watch is
    // deleted along with the application, the pointer becomes null and a later call installs a new
    // one.
    static QPointer<KeyboardWatch> watch;
    if (watch)
        return;
    watch = new KeyboardWatch(qApp);
    qApp->installEventFilter(watch);
}
