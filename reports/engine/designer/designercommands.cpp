/*
 * Performs each designer edit as an undoable QUndoCommand. Every command writes to the report
 * through the document's edit() and then calls changed() with a Selection naming what the views
 * should show. The commands keep different state: element edits keep before and after copies,
 * additions keep the appended elements, removals keep the refs and copies of what they removed,
 * band and page edits keep property values, and band reshaping keeps whole report snapshots.
 * Commands given the same mergeId fold into one undo step through mergeWith.
 */
#include "reports/engine/designer/designercommands.h"

#include "reports/engine/designer/designerdocument.h"

#include <algorithm>

namespace report::designer {

ChangeElementsCommand::ChangeElementsCommand(DesignerDocument *doc, const QString &text, QList<Change> changes,
                                             int mergeId)
    : QUndoCommand(text), doc_(doc), changes_(std::move(changes)), mergeId_(mergeId)
{
}

// Writes the before or after copy over each referenced element. A ref whose element no longer
// exists is skipped but still goes into the selection. changed() is called once after all the
// writes, not once per element.
void ChangeElementsCommand::apply(bool after)
{
    Selection sel;
    for (const Change &c : std::as_const(changes_)) {
        if (Element *e = findElement(doc_->edit(), c.ref))
            *e = after ? c.after : c.before;
        sel.elements << c.ref;
    }
    doc_->changed(sel);
}

void ChangeElementsCommand::redo()
{
    apply(true);
}
void ChangeElementsCommand::undo()
{
    apply(false);
}

// The stack calls this only for a command whose id() equals this one's, which makes the cast rely
// on matching ids. Commands merge only when both touch the same refs in the same order. This
// command keeps its own before values and takes the newer after values. For example, three nudges
// of one element become one step whose undo returns it to where the first nudge started.
bool ChangeElementsCommand::mergeWith(const QUndoCommand *other)
{
    const auto *o = static_cast<const ChangeElementsCommand *>(other);
    if (o->changes_.size() != changes_.size())
        return false;
    for (qsizetype i = 0; i < changes_.size(); ++i)
        if (!(o->changes_[i].ref == changes_[i].ref))
            return false;
    for (qsizetype i = 0; i < changes_.size(); ++i)
        changes_[i].after = o->changes_[i].after;
    return true;
}

AddElementsCommand::AddElementsCommand(DesignerDocument *doc, const QString &text, const BandRef &band,
                                       QList<Element> elements)
    : QUndoCommand(text), doc_(doc), band_(band), elements_(std::move(elements))
{
}

// Refs are taken before each append, so they point at the new positions. For example, adding 2
// elements to a band holding 3 selects indexes 3 and 4. If the band is missing, nothing changes
// and changed() is not called.
void AddElementsCommand::redo()
{
    Band *b = findBand(doc_->edit(), band_);
    if (!b)
        return;
    Selection sel;
    for (const Element &e : std::as_const(elements_)) {
        sel.elements << ElementRef{band_, int(b->elements.size())};
        b->elements << e;
    }
    doc_->changed(sel);
}

void AddElementsCommand::undo()
{
    Band *b = findBand(doc_->edit(), band_);
    if (!b)
        return;
    // Drops as many trailing elements as were added. This relies on the stack undoing in order, so
    // the added elements are still last. The size is clamped at zero.
    b->elements.resize(std::max<qsizetype>(0, b->elements.size() - elements_.size()));
    Selection sel;
    sel.band = band_;
    doc_->changed(sel);
}

RemoveElementsCommand::RemoveElementsCommand(DesignerDocument *doc, const QString &text, QList<ElementRef> refs)
    : QUndoCommand(text), doc_(doc), refs_(std::move(refs))
{
    // Removed back to front and put back front to back, so every index stays right.
    const QList<BandRef> order = bandsInOrder(doc_->report());
    // Sorts by the band's place in page order and then by index. Refs in the same band therefore
    // become adjacent and ascending, which the redo and undo loops depend on.
    std::sort(refs_.begin(), refs_.end(), [&order](const ElementRef &a, const ElementRef &b) {
        const auto ia = order.indexOf(a.band), ib = order.indexOf(b.band);
        return ia != ib ? ia < ib : a.index < b.index;
    });
    // std::unique removes only adjacent equal refs, so it needs the sort before it to drop
    // duplicates.
    refs_.erase(std::unique(refs_.begin(), refs_.end()), refs_.end());
    // Keeps a copy of each element, in the same order as refs_, so that undo can put back the same
    // values.
    for (const ElementRef &r : std::as_const(refs_))
        removed_ << *findElement(doc_->report(), r);
}

void RemoveElementsCommand::redo()
{
    // Removes from the back so that earlier indexes stay valid. For example, with refs 1 and 3 in
    // one band, index 3 goes first. Removing 1 first would shift the old element 3 to index 2.
    for (qsizetype i = refs_.size() - 1; i >= 0; --i)
        if (Band *b = findBand(doc_->edit(), refs_[i].band))
            b->elements.removeAt(refs_[i].index);
    Selection sel;
    // After removal, the band of the first ref becomes the selected band.
    if (!refs_.isEmpty())
        sel.band = refs_.first().band;
    doc_->changed(sel);
}

void RemoveElementsCommand::undo()
{
    // Inserts from the front, so each element lands at its old index. With refs 1 and 3, inserting
    // at 1 first makes index 3 correct again for the second insert.
    for (qsizetype i = 0; i < refs_.size(); ++i)
        if (Band *b = findBand(doc_->edit(), refs_[i].band))
            b->elements.insert(refs_[i].index, removed_[i]);
    doc_->changed({refs_, std::nullopt});
}

ChangeBandCommand::ChangeBandCommand(DesignerDocument *doc, const QString &text, const BandRef &band,
                                     const BandProps &before, const BandProps &after, int mergeId)
    : QUndoCommand(text), doc_(doc), band_(band), before_(before), after_(after), mergeId_(mergeId)
{
}

void ChangeBandCommand::redo()
{
    applyBandProps(doc_->edit(), band_, after_);
    doc_->changed({{}, band_});
}

void ChangeBandCommand::undo()
{
    applyBandProps(doc_->edit(), band_, before_);
    doc_->changed({{}, band_});
}

// Merges only edits of the same band. This command keeps its original before_ values, so one undo
// restores the state that existed before the whole run of edits.
bool ChangeBandCommand::mergeWith(const QUndoCommand *other)
{
    const auto *o = static_cast<const ChangeBandCommand *>(other);
    if (!(o->band_ == band_))
        return false;
    after_ = o->after_;
    return true;
}

ChangePageCommand::ChangePageCommand(DesignerDocument *doc, const QString &text, const Page &before, const Page &after,
                                     int mergeId)
    : QUndoCommand(text), doc_(doc), before_(before), after_(after), mergeId_(mergeId)
{
}

void ChangePageCommand::apply(const Page &page)
{
    doc_->edit().title = page.title;
    doc_->edit().page = page.setup;
    doc_->changed({});
}

void ChangePageCommand::redo()
{
    apply(after_);
}
void ChangePageCommand::undo()
{
    apply(before_);
}

bool ChangePageCommand::mergeWith(const QUndoCommand *other)
{
    // Merges any command with the same id without comparing content. A series of page edits
    // therefore undoes to the first before_ values.
    after_ = static_cast<const ChangePageCommand *>(other)->after_;
    return true;
}

ChangeBandsCommand::ChangeBandsCommand(DesignerDocument *doc, const QString &text, Report before, Report after,
                                       const BandRef &selectBefore, const BandRef &selectAfter)
    : QUndoCommand(text), doc_(doc), before_(std::move(before)), after_(std::move(after)), selectBefore_(selectBefore),
      selectAfter_(selectAfter)
{
}

// The snapshots carry the file name they were taken under; the document's own wins.
static void restore(DesignerDocument *doc, const Report &r)
{
    // Saves the current file name before the snapshot overwrites the whole report, then puts it
    // back afterwards.
    const QString file = doc->edit().fileName;
    doc->edit() = r;
    doc->edit().fileName = file;
}

void ChangeBandsCommand::redo()
{
    restore(doc_, after_);
    doc_->changed({{}, selectAfter_});
}

void ChangeBandsCommand::undo()
{
    restore(doc_, before_);
    doc_->changed({{}, selectBefore_});
}

} // namespace report::designer
