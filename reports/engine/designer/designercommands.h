#pragma once
#include "reports/engine/designer/designermodel.h"

#include <QUndoCommand>

namespace report::designer {

class DesignerDocument;

// Ids under which consecutive commands of one kind merge into one undo step.
enum MergeId { MergeNudge = 1, MergeProperty = 100 };

// New or changed values of elements: moves, resizes, alignment, properties.
class ChangeElementsCommand : public QUndoCommand {
public:
    struct Change {
        ElementRef ref;
        Element before, after;
    };
    ChangeElementsCommand(DesignerDocument *doc, const QString &text, QList<Change> changes, int mergeId = -1);
    void redo() override;
    void undo() override;
    int id() const override { return mergeId_; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    void apply(bool after);
    DesignerDocument *doc_;
    QList<Change> changes_;
    int mergeId_;
};

// Elements appended to a band (toolbox, paste).
class AddElementsCommand : public QUndoCommand {
public:
    AddElementsCommand(DesignerDocument *doc, const QString &text, const BandRef &band, QList<Element> elements);
    void redo() override;
    void undo() override;

private:
    DesignerDocument *doc_;
    BandRef band_;
    QList<Element> elements_;
};

class RemoveElementsCommand : public QUndoCommand {
public:
    RemoveElementsCommand(DesignerDocument *doc, const QString &text, QList<ElementRef> refs);
    void redo() override;
    void undo() override;

private:
    DesignerDocument *doc_;
    QList<ElementRef> refs_; // ascending within each band
    QList<Element> removed_;
};

// A band's settings (height, source, group expression...).
class ChangeBandCommand : public QUndoCommand {
public:
    ChangeBandCommand(DesignerDocument *doc, const QString &text, const BandRef &band, const BandProps &before,
                      const BandProps &after, int mergeId = -1);
    void redo() override;
    void undo() override;
    int id() const override { return mergeId_; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    DesignerDocument *doc_;
    BandRef band_;
    BandProps before_, after_;
    int mergeId_;
};

// Title and page set-up.
class ChangePageCommand : public QUndoCommand {
public:
    struct Page {
        QString title;
        PageSetup setup;
    };
    ChangePageCommand(DesignerDocument *doc, const QString &text, const Page &before, const Page &after,
                      int mergeId = -1);
    void redo() override;
    void undo() override;
    int id() const override { return mergeId_; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    void apply(const Page &page);
    DesignerDocument *doc_;
    Page before_, after_;
    int mergeId_;
};

// Bands added, removed or reordered. These reshape the report's lists, so the command
// keeps the report before and after: they are rare and reports are small.
class ChangeBandsCommand : public QUndoCommand {
public:
    ChangeBandsCommand(DesignerDocument *doc, const QString &text, Report before, Report after,
                       const BandRef &selectBefore, const BandRef &selectAfter);
    void redo() override;
    void undo() override;

private:
    DesignerDocument *doc_;
    Report before_, after_;
    BandRef selectBefore_, selectAfter_;
};

} // namespace report::designer
