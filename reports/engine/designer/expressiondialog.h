#pragma once
#include "reports/engine/designer/designermodel.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QTreeWidget;

namespace report::designer {

// Edits an expression with the host's fields at hand (double-click inserts one) and
// checks it with the engine's compiler as it is typed.
class ExpressionDialog : public QDialog {
    Q_OBJECT
public:
    using Checker = std::function<QString(const QString &)>;
    ExpressionDialog(const QString &expression, const QList<SourceFields> &sources, Checker checker,
                     QWidget *parent = nullptr);

    QString expression() const;
    // The check's message, empty when the expression compiles.
    QString error() const { return error_; }
    void check();

private:
    QPlainTextEdit *edit_;
    QTreeWidget *fields_;
    QLabel *message_;
    Checker check_;
    QString error_;
};

} // namespace report::designer
