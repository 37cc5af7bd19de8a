/*
 * Plans changes to the SeqOrder numbers of a router's operation links in memory, and lays out the
 * router window. The planners (renumber, move, insertionAfter) work on Link vectors in SeqOrder
 * order and return SeqWrite lists. The database functions read a router's links, pass them to a
 * planner and store the resulting writes in that order. The same file also deletes operations
 * across the item tables, links and programs, builds the statements for the operations grid and
 * the part filter, and computes where the splitter and grids go.
 */
#include "router/routerlinks.h"

#include "data/connection.h"
#include "data/dataset.h"

#include <QDate>
#include <QtGlobal>
#include <cmath>

namespace RouterLinks {

namespace {

// The old window's view of a number (see the header).
float single(double v)
{
    return float(v);
}

bool whole(float v)
{
    // Infinite and NaN values are not whole, so a link holding one is renumbered before it moves.
    return std::isfinite(v) && v == std::floor(v);
}

// A date typed without a time, in the forms a date field takes.
QDate dateAlone(const QString &text)
{
    // The text is trimmed and the formats are tried in this order; the first one that parses wins,
    // and an invalid result means no date was recognised.
    for (const char *format : {"yyyy-MM-dd", "M/d/yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(text.trimmed(), QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return {};
}

int firstLinkOf(const std::vector<Link> &links, qint64 operation)
{
    // Returns the index of the first link of the operation, or -1 when there is none; later links
    // of the same operation are never chosen.
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i].operation == operation)
            return int(i);
    return -1;
}

void append(std::vector<SeqWrite> &to, const std::vector<SeqWrite> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace

std::vector<SeqWrite> renumber(std::vector<Link> &links)
{
    std::vector<SeqWrite> writes;
    for (size_t i = 0; i < links.size(); ++i) {
        const double n = double(i + 1);
        // The stored double is compared exactly, so a stored 2.0000000001 in second place is
        // rewritten as 2 even though the float view already treats it as whole. For example, seqs
        // {0, 0, 3.1} give writes (first, 1), (second, 2), (third, 3).
        if (links[i].seq != n)
            writes.push_back({links[i].id, n});
        links[i].seq = n;
    }
    return writes;
}

std::vector<SeqWrite> move(std::vector<Link> links, qint64 operation, Direction direction)
{
    std::vector<SeqWrite> writes;
    const int n = int(links.size());
    const int at = firstLinkOf(links, operation);
    if (n == 0 || at < 0)
        return writes;
    const bool up = direction == Direction::Up;
    float s = single(links[size_t(at)].seq);
    // renumber updates links in place and keeps their order, so the index at still points at the
    // same link and only s needs to be read again.
    auto renumbered = [&] {
        append(writes, renumber(links));
        s = single(links[size_t(at)].seq);
    };
    // Move Down checks the link's own number before it looks at the end of the list.
    if (!up && (!whole(s) || s < 0 || s > float(n - 1)))
        renumbered();
    // This is the first link moving up or the last moving down, so there is no neighbour to swap
    // with. For example, a first link numbered 0 moving up gets the router renumbered 1, 2, 3 and
    // nothing else.
    if (at == (up ? 0 : n - 1)) {
        if (s == 0)
            renumbered();
        return writes;
    }
    if (up && (!whole(s) || s < 0 || s > float(n - 1)))
        renumbered();
    const int other = up ? at - 1 : at + 1;
    const float v = single(links[size_t(other)].seq);
    // The neighbour must hold exactly s - 1 (up) or s + 1 (down). After a renumber this always
    // holds, so at most one renumbering takes effect.
    if (!whole(v) || v != (up ? s - 1 : s + 1))
        renumbered();
    const qint64 id = links[size_t(at)].id;
    const double mine = up ? double(s) - 1 : double(s) + 1;
    // First past the neighbour, then the neighbour into the link's place, then the
    // link into the neighbour's: the order stays right whichever write is the last.
    writes.push_back({id, up ? double(s) - 2 + 0.1 : double(s) + 1 + 0.1});
    writes.push_back({links[size_t(other)].id, double(s)});
    writes.push_back({id, mine});
    return writes;
}

Insertion insertionAfter(std::vector<Link> links, qint64 selectedOperation)
{
    Insertion plan;
    const int at = firstLinkOf(links, selectedOperation);
    // With no link of the selected operation, the plan keeps its defaults: no renumbering and seq
    // 0.1.
    if (at < 0)
        return plan;
    float s = single(links[size_t(at)].seq);
    // A link numbered 0 (a copied router) would put the new link before every
    // numbered one: number the router first.
    if (s == 0) {
        plan.renumbering = renumber(links);
        s = single(links[size_t(at)].seq);
    }
    // A link at 3 gives 3.1. A second insert after the same link gets 3.1 again, and read sorts
    // the tie by OpLink_ID, so the newer link comes second.
    plan.seq = double(s) + 0.1;
    return plan;
}

std::vector<Link> read(SqlConnection &c, qint64 router)
{
    Statement st = c.prepareCached(
        QStringLiteral(
            "SELECT OpLink_ID, P_ID, SeqOrder FROM RouterOpLink WHERE Router_ID=? ORDER BY SeqOrder, OpLink_ID"),
        QStringLiteral("table RouterOpLink"));
    st.bind(1, router);
    std::vector<Link> links;
    while (st.next())
        links.push_back({st.columnInt(0), st.columnInt(1), st.columnDouble(2)});
    return links;
}

void store(SqlConnection &c, const std::vector<SeqWrite> &writes)
{
    // With nothing to write, no write group is opened.
    if (writes.empty())
        return;
    WriteGroup group(&c);
    Statement st = c.prepareCached(QStringLiteral("UPDATE RouterOpLink SET SeqOrder=? WHERE OpLink_ID=?"),
                                   QStringLiteral("table RouterOpLink"));
    for (const SeqWrite &w : writes) {
        st.bind(1, w.seq).bind(2, w.id);
        st.run();
        c.noteWrite();
    }
    group.commit();
}

void renumberRouter(SqlConnection &c, qint64 router)
{
    std::vector<Link> links = read(c, router);
    store(c, renumber(links));
}

bool moveOperation(SqlConnection &c, qint64 router, qint64 operation, Direction direction)
{
    const std::vector<SeqWrite> writes = move(read(c, router), operation, direction);
    store(c, writes);
    return !writes.empty();
}

double addOperation(SqlConnection &c, qint64 router, qint64 selectedOperation, qint64 operation)
{
    const Insertion plan = insertionAfter(read(c, router), selectedOperation);
    WriteGroup group(&c);
    // The renumbering is stored before the insert so that plan.seq, taken from the renumbered
    // value, lands right after the selected link.
    store(c, plan.renumbering);
    Statement st =
        c.prepareCached(QStringLiteral("INSERT INTO RouterOpLink (Router_ID, P_ID, SeqOrder) VALUES (?, ?, ?)"),
                        QStringLiteral("table RouterOpLink"));
    st.bind(1, router).bind(2, operation).bind(3, plan.seq);
    st.run();
    c.noteWrite();
    group.commit();
    return plan.seq;
}

namespace {

// Deletes the links whose column (OpLink_ID or Router_ID) holds id.
void deleteLinks(SqlConnection &c, const char *column, qint64 id)
{
    // The column name is spliced into the text, so the only values passed in are the two fixed
    // names used in this file.
    Statement st = c.prepareCached(QStringLiteral("DELETE FROM RouterOpLink WHERE %1=?").arg(QLatin1String(column)),
                                   QStringLiteral("table RouterOpLink"));
    st.bind(1, id);
    st.run();
    c.noteWrite();
}

} // namespace

bool removeOperation(SqlConnection &c, qint64 router, qint64 operation)
{
    const std::vector<Link> links = read(c, router);
    const int at = firstLinkOf(links, operation);
    if (at < 0)
        return false;
    // Only that one row goes; other links of the same operation in the router stay.
    deleteLinks(c, "OpLink_ID", links[size_t(at)].id);
    return true;
}

void removeRouterLinks(SqlConnection &c, qint64 router)
{
    // The router's own row is left to the caller.
    deleteLinks(c, "Router_ID", router);
}

bool deleteOperation(SqlConnection &c, qint64 operation, const QStringList &itemTables)
{
    {
        // The check runs in its own scope, so its statement is destroyed before the writes begin.
        Statement exists =
            c.prepareCached(QStringLiteral("SELECT 1 FROM programs WHERE P_ID=?"), QStringLiteral("table programs"));
        exists.bind(1, operation);
        if (!exists.next())
            return false;
    }
    WriteGroup group(&c);
    // In each item table, the rows whose S_ID holds the operation go, with the table name quoted
    // by quoteIdent.
    for (const QString &table : itemTables) {
        Statement st =
            c.prepareCached(QStringLiteral("DELETE FROM ") + quoteIdent(table) + QStringLiteral(" WHERE S_ID=?"),
                            QStringLiteral("table ") + table);
        st.bind(1, operation);
        st.run();
        c.noteWrite();
    }
    // Links before the operation: an error in between leaves an operation without
    // links, never links to an operation that is gone.
    {
        Statement st = c.prepareCached(QStringLiteral("DELETE FROM RouterOpLink WHERE P_ID=?"),
                                       QStringLiteral("table RouterOpLink"));
        st.bind(1, operation);
        st.run();
        c.noteWrite();
    }
    Statement st =
        c.prepareCached(QStringLiteral("DELETE FROM programs WHERE P_ID=?"), QStringLiteral("table programs"));
    st.bind(1, operation);
    st.run();
    c.noteWrite();
    group.commit();
    return true;
}

void deleteRouterOperations(SqlConnection &c, qint64 router, const QStringList &itemTables)
{
    // The links are read once, up front. When a router links one operation twice, the first link's
    // deleteOperation removes the programs row and every link to it. The second link's
    // deleteOperation then returns false, and its deleteLinks finds no row left.
    const std::vector<Link> links = read(c, router);
    WriteGroup group(&c);
    for (const Link &link : links) {
        // Deleting an operation takes all its links along, this one included.
        if (!deleteOperation(c, link.operation, itemTables))
            deleteLinks(c, "OpLink_ID", link.id);
    }
    group.commit();
}

QString itemsStatement(qint64 router)
{
    // The key is appended as a number. The order has no tie key here, unlike read.
    return QStringLiteral("SELECT * FROM Programs,RouterOpLink WHERE programs.P_ID=RouterOpLink.P_ID and "
                          "RouterOpLink.Router_ID=")
           + QString::number(router) + QStringLiteral(" ORDER BY SeqOrder");
}

QString partFilter(const Dataset &routers, const QString &column, const QString &text)
{
    if (text.isEmpty())
        return {};
    QString condition;
    // Every bracket anywhere in the text is removed and the rest is used as the condition
    // unchanged, so "[> 5]" gives "column> 5".
    if (text.startsWith(QLatin1Char('['))) {
        condition = text;
        condition.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        // "[]" leaves nothing to filter on: the filter goes off.
        if (condition.trimmed().isEmpty())
            return {};
    } else {
        QString quoted = text;
        // Single quotes are doubled for the quoted forms: "AB'C" on a Text column gives "column
        // like 'AB''C%'".
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        switch (routers.field(column).type) {
        case FieldType::Text:
        case FieldType::Memo: condition = QStringLiteral(" like '") + quoted + QStringLiteral("%'"); break;
        case FieldType::DateTime: {
            // A date alone means the whole day, whatever time of it is stored.
            const QDate day = dateAlone(text);
            if (day.isValid())
                return column + QStringLiteral(" >= '") + day.toString(Qt::ISODate) + QStringLiteral("' and ") + column
                       + QStringLiteral(" < '") + day.addDays(1).toString(Qt::ISODate) + QLatin1Char('\'');
            condition = QStringLiteral(" = '") + quoted + QLatin1Char('\'');
            break;
        }
        // Any other field type takes the text as typed, unquoted, so "12" gives "column = 12".
        default: condition = QStringLiteral(" = ") + text;
        }
    }
    return column + condition;
}

} // namespace RouterLinks

RouterLayout routerLayout(const RouterLayoutInput &in)
{
    RouterLayout out;
    int split = in.split;
    // For example, split 50, top panel bottom 40, window 600 and bottom panel 50 raise the split
    // to 120, under the 450 limit. That gives a router grid of 80 and an items grid at 132 with
    // height 418.
    if (split < in.topPanelBottom + 80)
        split = in.topPanelBottom + 80;
    // In a window of 200 with the same panels, the limit of 50 wins over 120, leaving a router
    // grid of 10.
    if (split > in.windowHeight - in.bottomPanelHeight - 100)
        split = in.windowHeight - in.bottomPanelHeight - 100;
    out.split = split;
    out.routerGridTop = in.topPanelBottom;
    // qMax keeps a height from going negative when the split ends up above the top panel.
    out.routerGridHeight = qMax(0, split - in.topPanelBottom);
    out.splitterTop = split;
    out.itemsGridTop = split + in.splitterHeight;
    out.itemsGridHeight = qMax(0, in.windowHeight - in.bottomPanelHeight - out.itemsGridTop);
    return out;
}

int clampRouterSplit(int top, const RouterLayoutInput &in)
{
    const int highest = in.topPanelBottom + 40;
    const int lowest = in.windowHeight - in.bottomPanelHeight - in.splitterHeight - 40;
    // When the window cannot give both grids 40 pixels, the split stays 40 below the top panel.
    // For example, top 40, window 600, bottom 50 and splitter 12 allow 80 to 498.
    if (lowest < highest)
        return highest;
    return qBound(highest, top, lowest);
}
