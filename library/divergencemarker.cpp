/*
 * Caches the divergence marks of one item grid and hands them to the grid's model as row
 * decorations: a background brush and a tool tip. The constructor registers decorate with the
 * model and observes both the item and the library dataset. Any change, reset or destruction they
 * report empties the cache. mark computes one screen of marks at a time through
 * Divergence::compute and stores them by row position, so the later rows of that screen are
 * answered from the cache.
 */
#include "library/divergencemarker.h"

#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <algorithm>

namespace {

// The background for a row that differs from its library row; OrphanedColor is for a row whose
// library row is gone.
const QColor DiffersColor(255, 236, 179);
const QColor OrphanedColor(255, 205, 210);

} // namespace

DivergenceMarker::DivergenceMarker(DBGrid *grid, Source source) : grid_(grid), source_(std::move(source))
{
    items_ = grid ? grid->dataset() : nullptr;
    watch(items_);
    watch(source_.library);
    if (grid)
        grid->datasetModel()->setRowDecoration([this](int position, int role) { return decorate(position, role); });
}

// grid_ is a QPointer, so it reads null once the grid is deleted; the model is touched only while
// the grid still exists.
DivergenceMarker::~DivergenceMarker()
{
    if (grid_)
        grid_->datasetModel()->setRowDecoration({});
    forget(items_);
    forget(source_.library);
}

void DivergenceMarker::watch(Dataset *d)
{
    if (d)
        d->addObserver(this);
}

void DivergenceMarker::forget(Dataset *d)
{
    if (d)
        d->removeObserver(this);
}

void DivergenceMarker::datasetDestroyed(Dataset &d)
{
    // A vanished dataset leaves its pointer null, so mark returns no mark from then on; clear
    // drops the marks computed from it.
    if (&d == items_)
        items_ = nullptr;
    if (&d == source_.library)
        source_.library = nullptr;
    clear();
}

int DivergenceMarker::screenRows() const
{
    if (!grid_)
        return 1;
    // The rows that fit in the viewport plus two for rows cut at the edges: a 300-pixel viewport
    // with 20-pixel rows gives 17. Without a grid only the asked row is computed.
    const int rowHeight = std::max(1, grid_->verticalHeader()->defaultSectionSize());
    return grid_->viewport()->height() / rowHeight + 2;
}

Divergence::Mark DivergenceMarker::mark(int position)
{
    // enabled is read on every call, so turning the option off hides every mark at once while the
    // cache is kept.
    if (!items_ || !source_.library || !items_->isOpen() || (source_.enabled && !source_.enabled()))
        return {};
    if (const auto found = marks_.constFind(position); found != marks_.constEnd())
        return *found;
    SqlConnection *library = source_.library->connection();
    if (!library || !library->isOpen())
        return {};
    // The rows from this one down to the end of the screen: a view asks from the top.
    const int to = std::min(items_->recordCount(), position + screenRows());
    QVector<Divergence::Mark> marks;
    try {
        marks = Divergence::compute(*items_, position, to, *library, source_.libraryTable(), source_.linkField());
    } catch (...) {
        // A library that cannot be read marks nothing, and is not asked again for
        // these rows until something changes.
        marks = QVector<Divergence::Mark>(std::max(0, to - position));
    }
    // The cache is keyed by position, not by row key, which is why any insert, move or removal of
    // an item row clears it.
    for (int i = 0; i < marks.size(); ++i)
        marks_.insert(position + i, marks[i]);
    // The first mark belongs to the asked row; none is returned when position is at or past the
    // end of the list.
    return marks.isEmpty() ? Divergence::Mark{} : marks.first();
}

QVariant DivergenceMarker::decorate(int position, int role)
{
    const Divergence::Mark m = mark(position);
    if (m.state == Divergence::Mark::State::None)
        return {};
    if (role == Qt::ToolTipRole)
        return Divergence::describe(m, [this](const QString &field) { return columnTitle(field); });
    return QBrush(m.state == Divergence::Mark::State::Orphaned ? OrphanedColor : DiffersColor);
}

QString DivergenceMarker::columnTitle(const QString &field) const
{
    // The user knows a column by its grid title; the field name says which one it is
    // when the title is shared or vague.
    const DatasetModel *model = grid_ ? grid_->datasetModel() : nullptr;
    // Example: field "T_FEED" under the title "Feed" gives "Feed (T_FEED)". An empty title, or one
    // equal to the field name, leaves the bare field name.
    for (int c = 0; model && c < model->columnCount(); ++c) {
        if (model->fieldName(c).compare(field, Qt::CaseInsensitive) != 0)
            continue;
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (title.isEmpty() || title.compare(field, Qt::CaseInsensitive) == 0)
            break;
        return title + QStringLiteral(" (") + field + QLatin1Char(')');
    }
    return field;
}
