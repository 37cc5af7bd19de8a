#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

class Dataset;
class SqlConnection;

// The operation links of a router (RouterOpLink rows) and the numbers that order
// them (SeqOrder). Links are read in SeqOrder order; the first link of an operation
// is the one every command acts on, whichever of its rows the user selected.
//
// The old window held SeqOrder in single precision: whether a number is whole, and
// how it compares with its neighbour, is decided on that value, so a stored
// 2.0000000001 counts as 2. The numbers written are exact doubles (a link added
// after 3 gets 3.1).
namespace RouterLinks {

struct Link {
    qint64 id = 0;        // OpLink_ID
    qint64 operation = 0; // P_ID
    double seq = 0;       // SeqOrder; an empty one counts as 0
};

// SeqOrder of the link id becomes seq.
struct SeqWrite {
    qint64 id = 0;
    double seq = 0;
    bool operator==(const SeqWrite &) const = default;
};

enum class Direction { Up, Down };

// The plans, on links in SeqOrder order. Each returns its writes in the order they
// are stored.

// Numbers the links 1, 2, 3 ... in their order, whatever their count; links holds the
// new numbers afterwards. Only numbers that change are written.
std::vector<SeqWrite> renumber(std::vector<Link> &links);

// Move Up / Move Down of the first link of operation: renumbering first where the
// numbers around it are not whole and consecutive, then three writes that swap it
// with its neighbour (it passes over the neighbour's number first, so the order is
// right after every single write). The first link up and the last link down only
// renumber, and only when numbered 0. Nothing when the router has no link of the
// operation.
std::vector<SeqWrite> move(std::vector<Link> links, qint64 operation, Direction direction);

// Add Operation after the first link of selectedOperation: the new link's number is
// that link's number + 0.1 (0.1 when the router has no link of it). A link numbered 0
// has the router renumbered first, so that the new link still stands right after it.
struct Insertion {
    std::vector<SeqWrite> renumbering;
    double seq = 0.1;
};
Insertion insertionAfter(std::vector<Link> links, qint64 selectedOperation);

// The database side. Writes go row by row and stop at the first error, keeping what
// was written before it (grouped in one transaction that commits also then).

std::vector<Link> read(SqlConnection &c, qint64 router);
void store(SqlConnection &c, const std::vector<SeqWrite> &writes);

// RenumberRouterLinks on a whole router.
void renumberRouter(SqlConnection &c, qint64 router);
// True when something was written.
bool moveOperation(SqlConnection &c, qint64 router, qint64 operation, Direction direction);
// Links operation into router after the first link of selectedOperation; returns
// the new link's number. An operation the router already holds is linked again.
double addOperation(SqlConnection &c, qint64 router, qint64 selectedOperation, qint64 operation);
// Deletes the first link of operation in router; false when there is none.
bool removeOperation(SqlConnection &c, qint64 router, qint64 operation);
// Deletes every link of router (the router's own row is the caller's).
void removeRouterLinks(SqlConnection &c, qint64 router);

// Deletes an operation the way Delete Operation does: its rows of every item table,
// in the order given, then every link of any router to it, then its row of programs.
// False when programs has no such operation (then nothing is deleted).
bool deleteOperation(SqlConnection &c, qint64 operation, const QStringList &itemTables);
// One router of delete-all, without its own row: each of its links in SeqOrder
// order deletes its operation (as above) and then itself.
void deleteRouterOperations(SqlConnection &c, qint64 router, const QStringList &itemTables);

// The router's operations: RouterItemsQuery's statement.
QString itemsStatement(qint64 router);

// Filter Parts: the filter expression for the router list, from the column chosen
// (its field in routers decides the condition) and the typed text. Empty when the
// filter goes off: no text, or a bracket text that leaves no condition. A column
// that names no field raises the data layer's error for a missing field.
QString partFilter(const Dataset &routers, const QString &column, const QString &text);

} // namespace RouterLinks

// Where the router window's layout pass puts the splitter and the two grids, in
// window coordinates. The split is kept for the run.
struct RouterLayoutInput {
    int split = 0;          // the kept split position before the pass
    int topPanelBottom = 0; // bottom of the panel above the router grid
    int windowHeight = 0;
    int bottomPanelHeight = 0;
    int width = 0;
    int splitterHeight = 12;
};
struct RouterLayout {
    int split = 0;
    int routerGridTop = 0, routerGridHeight = 0;
    int splitterTop = 0;
    int itemsGridTop = 0, itemsGridHeight = 0;
};
// The split is raised to at least 80 below the top panel, then lowered to at most
// 100 above the bottom panel (the lower limit wins in a window too small for both).
RouterLayout routerLayout(const RouterLayoutInput &in);
// Where a dragged splitter may go: each grid keeps at least 40 pixels.
int clampRouterSplit(int top, const RouterLayoutInput &in);
