#pragma once
#include "data/dataset.h"
#include "grid/dbgrid.h"
#include "library/divergence.h"

#include <QHash>
#include <QPointer>
#include <functional>

// Draws the divergence marks of one item grid: a linked row whose values differ from
// its library row, or whose library row is gone, gets a background of its own and a
// tool tip naming why. Marks are computed for one screen of rows at a time, when the
// grid first asks for one of them, and kept until the items or the library list change.
class DivergenceMarker : private Dataset::Observer {
public:
    struct Source {
        Dataset *library = nullptr;            // the library list; its edits clear the marks
        std::function<QString()> libraryTable; // read when the marks are computed
        std::function<QString()> linkField;    // s_counter, or Gage_ID under gage control
        std::function<bool()> enabled;         // the option
    };
    DivergenceMarker(DBGrid *grid, Source source);
    ~DivergenceMarker() override;
    DivergenceMarker(const DivergenceMarker &) = delete;
    DivergenceMarker &operator=(const DivergenceMarker &) = delete;

    // The mark of the grid's dataset row at position (computing its screen when needed).
    Divergence::Mark mark(int position);
    void clear() { marks_.clear(); }

private:
    QVariant decorate(int position, int role);
    QString columnTitle(const QString &field) const;
    int screenRows() const;
    void watch(Dataset *d);
    void forget(Dataset *d);

    void datasetReset(Dataset &) override { clear(); }
    void rowChanged(Dataset &, int) override { clear(); }
    void rowInserted(Dataset &, int) override { clear(); }
    void rowRemoved(Dataset &, int) override { clear(); }
    void rowMoved(Dataset &, int, int) override { clear(); }
    void datasetDestroyed(Dataset &d) override;

    QPointer<DBGrid> grid_;
    Dataset *items_ = nullptr;
    Source source_;
    QHash<int, Divergence::Mark> marks_;
};
