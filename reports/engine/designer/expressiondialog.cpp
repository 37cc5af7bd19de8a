/*
 * Builds the editor for a single expression: a text box next to a tree of each source's fields, a
 * message line with a Check button, and OK and Cancel. Each field item stores its qualified
 * "source.field" name in the user role, and a double-click inserts that name at the cursor. The
 * checker passed in runs at construction, on every text change and on Check, so error() and the
 * message follow the current text. The caller reads expression() after exec() returns.
 */
#include "reports/engine/designer/expressiondialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace report::designer {

ExpressionDialog::ExpressionDialog(const QString &expression, const QList<SourceFields> &sources, Checker checker,
                                   QWidget *parent)
    : QDialog(parent), check_(std::move(checker))
{
    setObjectName(QStringLiteral("expressionDialog"));
    setWindowTitle(tr("Expression"));
    edit_ = new QPlainTextEdit(expression);
    edit_->setObjectName(QStringLiteral("expressionText"));
    fields_ = new QTreeWidget;
    fields_->setObjectName(QStringLiteral("fieldTree"));
    fields_->setHeaderLabel(tr("Fields (double-click to insert)"));
    // Top-level items hold only the source name and carry no user data, so a double-click on them
    // inserts nothing; a child of source orders with field total stores "orders.total".
    for (const SourceFields &s : sources) {
        auto *top = new QTreeWidgetItem(fields_, {s.name});
        for (const QString &f : s.fields) {
            auto *item = new QTreeWidgetItem(top, {f});
            item->setData(0, Qt::UserRole, s.name + QLatin1Char('.') + f);
        }
    }
    connect(fields_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString text = item->data(0, Qt::UserRole).toString();
        if (!text.isEmpty()) {
            edit_->insertPlainText(text);
            edit_->setFocus();
        }
    });
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("expressionMessage"));
    message_->setWordWrap(true);
    auto *checkButton = new QPushButton(tr("Check"));
    checkButton->setObjectName(QStringLiteral("checkButton"));
    connect(checkButton, &QPushButton::clicked, this, &ExpressionDialog::check);
    // Checking on every change keeps error_ current without the user pressing Check.
    connect(edit_, &QPlainTextEdit::textChanged, this, &ExpressionDialog::check);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("expressionButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(edit_, 3);
    row->addWidget(fields_, 2);
    auto *checkRow = new QHBoxLayout;
    checkRow->addWidget(message_, 1);
    checkRow->addWidget(checkButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(checkRow);
    layout->addWidget(buttons);
    resize(640, 320);
    // Run once so the message matches the starting expression before any typing.
    check();
}

QString ExpressionDialog::expression() const
{
    return edit_->toPlainText().trimmed();
}

void ExpressionDialog::check()
{
    // With no checker every expression counts as correct; the trimmed text is checked, so leading
    // or trailing blanks cause no error.
    error_ = check_ ? check_(expression()) : QString();
    message_->setText(error_.isEmpty() ? tr("The expression is correct.") : error_);
    message_->setStyleSheet(error_.isEmpty() ? QString() : QStringLiteral("color: #b00020;"));
}

} // namespace report::designer
