/*
 * A memo dialog whose plain-text editor is bound to one field of a dataset, and the two functions
 * that show the shared MemoBox instance modally. bindField loads the field's text and marks the
 * document unchanged. Typing or dropping file names marks it changed, and done() hands the text to
 * writeBack, which writes it into the field only when it was changed. unbind only forgets the
 * binding, so nothing is written for it.
 */
#include "grid/memobox.h"

#include "grid/okstrip.h"

#include "data/dataset.h"
#include "shell/errorhandler.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QUrl>

// The shared instance; while it is null, both show functions return without doing anything.
TMemoBox *MemoBox = nullptr;

namespace {

// Only URLs that point to local files are kept, as file paths. A drag with no URLs, or with remote
// ones only, gives an empty list, and the drag handlers below then refuse it.
QStringList localFiles(const QMimeData *mime)
{
    QStringList out;
    if (!mime || !mime->hasUrls())
        return out;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            out << url.toLocalFile();
    return out;
}

} // namespace

TMemoBox::TMemoBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MemoBox"));
    setWindowTitle(tr("Memo"));

    TeDBMemo1 = new QPlainTextEdit(this);
    TeDBMemo1->setObjectName(QStringLiteral("TeDBMemo1"));
    // Long lines scroll sideways rather than wrap: both scroll bars, as designed.
    TeDBMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    TeDBMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TeDBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Drops are files for the window (a name a line), not text for the editor, so
    // they pass through the editor to the window.
    TeDBMemo1->setAcceptDrops(false);
    TeDBMemo1->viewport()->setAcceptDrops(false);
    setAcceptDrops(true);

    OKButton = layOutWithOkStrip(this, TeDBMemo1);

    resize(330, 148);
}

void TMemoBox::bindField(Dataset *dataset, const QString &field, const QString &caption)
{
    unbind();
    dataset_ = dataset;
    field_ = field;
    setWindowTitle(tr("Memo ") + caption);
    QString text;
    // A null or closed dataset shows an empty text instead of being read.
    if (dataset_ && dataset_->isOpen())
        text = dataset_->text(field_);
    TeDBMemo1->setPlainText(text);
    // Marked unchanged, so that closing the window without an edit writes nothing back.
    TeDBMemo1->document()->setModified(false);
}

void TMemoBox::unbind()
{
    dataset_ = nullptr;
    field_.clear();
}

void TMemoBox::appendFileNames(const QStringList &fileNames)
{
    if (fileNames.isEmpty())
        return;
    QTextCursor cursor(TeDBMemo1->document());
    cursor.movePosition(QTextCursor::End);
    for (const QString &name : fileNames) {
        // A new line each, after whatever the text already holds.
        if (!TeDBMemo1->document()->isEmpty() && !TeDBMemo1->toPlainText().endsWith(QLatin1Char('\n')))
            cursor.insertText(QStringLiteral("\n"));
        cursor.insertText(name);
    }
    // Set by hand, so that a drop with no typing is still written back when the window closes.
    TeDBMemo1->document()->setModified(true);
}

void TMemoBox::writeBack()
{
    // With no binding, or no change since the text was loaded or last written, the field is left
    // alone.
    if (!dataset_ || !TeDBMemo1->document()->isModified())
        return;
    dataset_->setValue(field_, TeDBMemo1->toPlainText());
    // Reset after writing, so that a second done() writes nothing more.
    TeDBMemo1->document()->setModified(false);
}

void TMemoBox::done(int result)
{
    // Closing writes the text, whichever way the window is closed; an error is shown
    // and the window still closes.
    guard([&] { writeBack(); });
    QDialog::done(result);
}

void TMemoBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the window that opened it.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner) {
        owner = QApplication::activeWindow();
        if (owner == this)
            owner = nullptr;
    }
    const QRect area = owner ? owner->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid())
        centreOn(this, area);
}

void TMemoBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMemoBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMemoBox::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        return;
    appendFileNames(files);
    event->acceptProposedAction();
}

namespace {

void showOn(Dataset *dataset, const QString &field, const QString &caption)
{
    if (!MemoBox || !dataset)
        return;
    MemoBox->bindField(dataset, field, caption);
    // exec() blocks until the window closes, and done() has written the text back by then.
    MemoBox->exec();
}

} // namespace

void ShowMemoWindow(Dataset *dataset, const QString &fieldName)
{
    // The name is upper-cased before it is tested and bound: "Notes_memo" becomes "NOTES_MEMO" and
    // is shown, while "Notes" returns without showing anything.
    const QString field = fieldName.toUpper();
    if (!field.contains(QLatin1String("MEMO")))
        return;
    showOn(dataset, field, field);
}

void OpenMemoWindow(Dataset *dataset, const QString &fieldName)
{
    showOn(dataset, fieldName, fieldName);
}
