// The report designer inside the program: its choosers and questions go through the
// program's prompter, logged and answered like every other prompt of the program.
#include "reports/designerprompts.h"
#include "reports/engine/designer/designerdocument.h"
#include "reports/engine/designer/reportdesigner.h"
#include "reports/engine/reportfile.h"
#include "shell/prompter.h"

#include <QAction>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace report;
using namespace report::designer;

class DesignerPromptsTest : public QObject {
    Q_OBJECT
private slots:
    void programPrompterAnswers();
};

// Three prompts come up in order: the colour, the save name and the close question. Each reply is
// queued just before the action that asks for it, and the log is checked at the end.
void DesignerPromptsTest::programPrompterAnswers()
{
    QTemporaryDir dir;
    ScriptedPrompter script;
    PrompterScope scope(script);
    DesignerPrompts prompts;
    ReportDesigner designer;
    // The designer asks through DesignerPrompts, which is expected to reach the scripted prompter
    // that scope installs.
    designer.setPrompter(&prompts);
    QVERIFY(designer.openFile(dir.filePath(QStringLiteral("new.qr2"))));
    designer.show();

    // A new label is selected; its colour is chosen.
    designer.findChild<QToolButton *>(QStringLiteral("addLabelButton"))->click();
    script.pushText(QStringLiteral("#ff0000"));
    designer.findChild<QToolButton *>(QStringLiteral("colorButton"))->click();
    QCOMPARE(designer.document()->report().detail->elements.at(0).color, QColor(Qt::red));

    const QString copy = dir.filePath(QStringLiteral("copy"));
    // The name is answered without an extension; the designer adds .qr2, and the saved file must
    // load back.
    script.pushText(copy);
    designer.findChild<QAction *>(QStringLiteral("saveAsAction"))->trigger();
    QCOMPARE(designer.document()->fileName(), copy + QStringLiteral(".qr2"));
    QVERIFY(loadReport(copy + QStringLiteral(".qr2"), nullptr));

    // Deleting the label leaves unsaved changes, so closing asks first; Cancel keeps the designer
    // open.
    designer.findChild<QAction *>(QStringLiteral("deleteAction"))->trigger();
    script.push(Prompter::Button::Cancel);
    designer.findChild<QAction *>(QStringLiteral("closeAction"))->trigger();
    QVERIFY(designer.isVisible());

    // Exactly three prompts: the save filter, a question naming the file saved as, and no queued
    // reply left over.
    QCOMPARE(script.prompts().size(), size_t(3));
    QCOMPARE(script.prompts()[0].kind, Prompter::Kind::Color);
    QCOMPARE(script.prompts()[1].kind, Prompter::Kind::SaveFile);
    QCOMPARE(script.prompts()[1].filter, QStringLiteral("Reports|*.QR2"));
    QCOMPARE(script.prompts()[2].kind, Prompter::Kind::YesNoCancel);
    QCOMPARE(script.prompts()[2].text, QStringLiteral("Save the changes to copy.qr2?"));
    QCOMPARE(script.pendingReplies(), size_t(0));
}

QTEST_MAIN(DesignerPromptsTest)
#include "tst_designerprompts.moc"
