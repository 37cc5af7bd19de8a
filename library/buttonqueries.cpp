/*
 * The statement buttons of the library windows. A tag is mapped to its library dataset, and
 * statements are converted between their stored one-line form and the editor's form. Placeholders
 * are filled in, and statements and titles are read from and written to the configuration file.
 * RunButtonQuery chains these steps: it reads the statement, makes it runnable, fills it in, tests
 * it and opens the dataset on it.
 */
#include "library/buttonqueries.h"

#include "data/datamodule.h"
#include "shell/configfile.h"
#include "shell/prompter.h"

namespace ButtonQueries {

namespace {

// The four placeholders; substitute replaces them in this order, and hasPlaceholder tests all
// four.
const QString Placeholders[] = {QStringLiteral("[]"), QStringLiteral("[*1]"), QStringLiteral("[*2]"),
                                QStringLiteral("[*3]")};

} // namespace

Dataset *datasetForTag(TDataModule1 &dm, int tag)
{
    // Tag 305: 305 % 100 is 5, and 305 / 100 is 3, so GageQuery. Tag 300 gives null here, and tag
    // 905 gives null through the default case.
    if (tag % 100 == 0)
        return nullptr;
    switch (tag / 100) {
    case 1: return &dm.ToolQuery;
    case 2: return &dm.ProcessQuery;
    case 3: return &dm.GageQuery;
    case 4: return &dm.FixtureQuery;
    case 5: return &dm.InspectionQuery;
    case 6: return &dm.ControlQuery;
    case 7: return &dm.SetupQuery;
    default: return nullptr;
    }
}

QString runnableText(const QString &stored)
{
    QString text = stored;
    // QString::replace changes the string in place, so it works on a copy of the argument.
    return text.replace(QLatin1Char(';'), QLatin1Char(' '));
}

QString editorText(const QString &stored)
{
    QString text = stored;
    return text.replace(QLatin1Char(';'), QLatin1Char('\n'));
}

QString storedText(const QString &editor)
{
    QString text = editor;
    // The old memo's stray "LF CR CR LF" first, then its CR LF; our editor's own
    // line breaks are plain LF.
    text.replace(QStringLiteral("\n\r\r\n"), QStringLiteral(";"));
    // The order matters: "a\n\r\r\nb" becomes "a;b" here. With "\r\n" handled first it would
    // become "a;;b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
    text.replace(QLatin1Char('\n'), QLatin1Char(';'));
    // A lone CR left after the replacements is dropped, not turned into a separator.
    text.remove(QLatin1Char('\r'));
    return text;
}

QString substitute(QString statement, const QString &param, const QString &machine, const QString &sort1,
                   const QString &sort2)
{
    statement.replace(Placeholders[0], param);
    // Param is filled in first, so a "[*1]" inside the param text is then replaced by machine too.
    // With machine "All", a "[*1]" stays in the statement, and RunButtonQuery then reports a bad
    // parameter.
    if (!machine.isEmpty() && machine != QLatin1String("All"))
        statement.replace(Placeholders[1], machine);
    if (!sort1.isEmpty() && sort1 != QLatin1String("None"))
        statement.replace(Placeholders[2], sort1);
    if (!sort2.isEmpty() && sort2 != QLatin1String("None"))
        statement.replace(Placeholders[3], sort2);
    return statement;
}

bool hasPlaceholder(const QString &statement)
{
    for (const QString &p : Placeholders)
        if (statement.contains(p))
            return true;
    return false;
}

QString noStatementMessage(int tag)
{
    // The spelling is the program's own.
    return QStringLiteral("No SQL statment for Button") + QString::number(tag % 10) + QLatin1Char('\n')
           + QStringLiteral("Ctrl-click button to set.");
}

QString badParameterMessage(const QString &statement)
{
    return QStringLiteral("Bad Parameter in ") + statement;
}

QString storedStatement(int tag)
{
    return tarnelIni().readString(Config::Section, Config::Key::Sql(tag), Config::Default::Sql);
}

QString storedTitle(int tag)
{
    return tarnelIni().readString(Config::Section, Config::Key::SqlTitle(tag), Config::Default::SqlTitle);
}

void store(int tag, const QString &statement, const QString &title)
{
    tarnelIni().writeStrings(Config::Section,
                             {{Config::Key::Sql(tag), statement}, {Config::Key::SqlTitle(tag), title}});
}

void RunButtonQuery(int tag, const QString &param, const QString &machine, const QString &sort1, const QString &sort2)
{
    // With no data module, or a tag that maps to no dataset, nothing runs and no message is shown.
    Dataset *library = DataModule1 ? datasetForTag(*DataModule1, tag) : nullptr;
    if (!library)
        return;
    const QString statement = runnableText(storedStatement(tag));
    // A statement of line breaks alone is no statement either.
    if (statement.trimmed().isEmpty()) {
        prompter().message(noStatementMessage(tag));
        return;
    }
    const QString filled = substitute(statement, param, machine, sort1, sort2);
    // What was typed into the list is stored, not dropped with the old statement.
    if (library->isOpen())
        library->checkBrowseMode();
    // The old statement is cleared before the placeholder test, so a leftover placeholder leaves
    // the dataset with no statement and it is not reopened.
    library->clearSql();
    if (hasPlaceholder(filled)) {
        prompter().message(badParameterMessage(filled));
        return;
    }
    // Any error from opening the statement goes straight back to the caller.
    library->setSql(filled);
    library->open();
}

} // namespace ButtonQueries
