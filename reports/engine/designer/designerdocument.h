#pragma once
#include "reports/engine/designer/designermodel.h"

#include <QObject>
#include <QUndoStack>

namespace report::designer {

// What the designer shows after an edit or its undo: the elements it touched, or the
// band it touched.
struct Selection {
    QList<ElementRef> elements;
    std::optional<BandRef> band;
};

// The report being designed, its file and its undo stack. Every change goes through a
// command on the stack, which then calls changed() so the views follow.
class DesignerDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignerDocument(QObject *parent = nullptr);

    const Report &report() const { return report_; }
    // For the commands only: they change the report and then call changed().
    Report &edit() { return report_; }
    void changed(const Selection &select);

    QUndoStack *undoStack() { return &stack_; }
    QString fileName() const { return fileName_; }
    bool isModified() const { return !stack_.isClean(); }

    // A path that names no file starts a new report that will be saved there.
    bool open(const QString &fileName, QString *error);
    void startNew(const QString &fileName);
    // Writes the report to fileName, which becomes the document's file; nothing is
    // written when the report would not load back.
    bool save(const QString &fileName, QString *error);

signals:
    void reportChanged(const report::designer::Selection &select);
    void reset();

private:
    void replace(Report report, const QString &fileName);

    Report report_;
    QString fileName_;
    QUndoStack stack_;
};

} // namespace report::designer
