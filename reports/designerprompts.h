#pragma once
#include "reports/engine/designer/designerprompter.h"

// The report designer's questions and choosers, asked through the program's one
// prompter: logged and answered like every other prompt of the program (tests script
// them). The designer declares what it needs and knows nothing of the program; the
// program installs this wherever it opens the designer:
//   DesignerPrompts prompts;
//   designer.setPrompter(&prompts);
class DesignerPrompts : public report::designer::DesignerPrompter {
public:
    QString saveFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &start) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &start) override;
    Answer yesNoCancel(QWidget *parent, const QString &caption, const QString &question) override;
    void message(QWidget *parent, const QString &caption, const QString &text) override;
    QColor chooseColor(QWidget *parent, const QColor &initial) override;
};
