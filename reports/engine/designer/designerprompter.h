#pragma once
#include <QColor>
#include <QString>

class QWidget;

namespace report::designer {

// The designer's questions and choosers. A host puts its own behind this (its
// prompter, a test's script); the default shows Qt dialogs. Filters come in the
// "Title|*.a;*.b" form.
class DesignerPrompter {
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~DesignerPrompter() = default;

    // Empty when cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                                 const QString &start) = 0;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &filter,
                                 const QString &start) = 0;
    virtual Answer yesNoCancel(QWidget *parent, const QString &caption, const QString &question) = 0;
    virtual void message(QWidget *parent, const QString &caption, const QString &text) = 0;
    // Invalid when cancelled.
    virtual QColor chooseColor(QWidget *parent, const QColor &initial) = 0;
};

class DialogDesignerPrompter : public DesignerPrompter {
public:
    QString saveFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &start) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &start) override;
    Answer yesNoCancel(QWidget *parent, const QString &caption, const QString &question) override;
    void message(QWidget *parent, const QString &caption, const QString &text) override;
    QColor chooseColor(QWidget *parent, const QColor &initial) override;
};

} // namespace report::designer
