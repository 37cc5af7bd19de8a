/*
 * Builds the SQL text that narrows and orders the operation list from the Inputs of the Oper and
 * Find groups and a title click. It also parses the print option that fills those inputs and swaps
 * a new statement into the list's dataset. filterMode picks which of filterStatement's four shapes
 * applies. Values are wrapped by quoted, while field and table names go in as given.
 */
#include "plan/operationlist.h"

#include "data/dataset.h"

#include <QRegularExpression>

namespace OperationList {

QString quoted(const QString &text)
{
    QString inner = text;
    // Doubling keeps a quote inside the literal: it's becomes 'it''s'.
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

int filterMode(const Inputs &in)
{
    if (!in.titleSortField.isEmpty() && !in.itemField.isEmpty() && !in.itemText.isEmpty())
        return 3;
    if (!in.sortField.isEmpty() && !in.filterText.isEmpty())
        return 2;
    if (!in.sortField.isEmpty())
        return 1;
    return 0;
}

QString filterStatement(const Inputs &in, const QString &itemTable)
{
    const QString &T = in.titleSortField;
    const QString &S = in.sortField;
    QString head = QStringLiteral("select * from programs ");
    QString condition;
    QString order;
    switch (filterMode(in)) {
    case 3:
        // The join lists an operation once per matching item row; the "Oper" group
        // does not apply.
        head = QStringLiteral("select * from programs,") + itemTable;
        condition = QStringLiteral("where programs.p_id = ") + itemTable + QStringLiteral(".s_id and ") + in.itemField
                    + QStringLiteral(" like ") + quoted(in.itemText + QLatin1Char('%'));
        order = QStringLiteral("order by ") + T;
        break;
    case 2:
        condition = QStringLiteral("where ") + S + QStringLiteral(" like ") + quoted(in.filterText + QLatin1Char('%'));
        order = QStringLiteral("order by ") + (T.isEmpty() ? S : T);
        break;
    case 1: order = QStringLiteral("order by ") + (T.isEmpty() ? S : T); break;
    // With nothing chosen the list falls back to part-number order, or to the clicked title when
    // there is one.
    default: order = T.isEmpty() ? QStringLiteral("order by p_part_number") : QStringLiteral("order by ") + T;
    }
    return head + QLatin1Char(' ') + condition + QLatin1Char(' ') + order;
}

QString searchStatement(const Inputs &in, const QString &itemTable)
{
    QString condition;
    QString order = QStringLiteral("order by p_part_number");
    if (!in.itemField.isEmpty() && !in.itemText.isEmpty()) {
        // The subquery form lists each operation once however many of its item rows match.
        condition = QStringLiteral(" where p_id in (select s_id from ") + itemTable + QStringLiteral(" where ")
                    + in.itemField + QStringLiteral(" like ") + quoted(in.itemText + QLatin1Char('%'))
                    + QLatin1Char(')');
        if (!in.sortField.isEmpty())
            order = QStringLiteral(" order by programs.") + in.sortField;
    }
    return QStringLiteral("select * from programs ") + QLatin1Char(' ') + condition + QLatin1Char(' ') + order;
}

QString parseOperationsOption(const QString &option, const QStringList &columns, Inputs &in)
{
    const QString accepted = QStringLiteral("FIELD is one of: ") + columns.join(QStringLiteral(", "));
    // Only the first '=' splits, so P_PART_NUMBER=A=B gives the start text A=B.
    const int eq = int(option.indexOf(QLatin1Char('=')));
    if (eq < 0)
        return QStringLiteral("--operations takes FIELD=START (for example P_PART_NUMBER=PN-1001), not \"")
               + option + QStringLiteral("\". ") + accepted;
    const QString field = option.left(eq).trimmed();
    // The field goes into the statement as it stands: only a column of the list is taken.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A field passes only when it is a plain identifier and is in columns. The list check ignores
    // letter case, so p_part_number is taken when P_PART_NUMBER is listed, and sortField keeps the
    // case as typed.
    if (!identifier.match(field).hasMatch() || !columns.contains(field, Qt::CaseInsensitive))
        return QStringLiteral("The operation list has no column ") + field
               + QStringLiteral(" (--operations takes FIELD=START). ") + accepted;
    in.sortField = field;
    in.filterText = option.mid(eq + 1);
    return {};
}

void reopen(Dataset &progQuery, const QString &statement)
{
    // checkBrowseMode runs while the old statement is still set, so a pending edit is handled
    // before the statement changes.
    if (progQuery.isOpen())
        progQuery.checkBrowseMode();
    progQuery.setSql(statement);
    progQuery.open();
}

} // namespace OperationList
