#pragma once
#include <QString>

class Dataset;
class TDataModule1;

// The eight numbered statement buttons of each library window. A button's tag names
// it across the program: hundreds digit = library, units digit = button number
// (101 .. 108 tools, 201 process, 301 gages, 401 fixtures, 501 op. detail, 601
// control, 701 setup). Its statement and title live in the configuration file under
// "SQL" + tag and "SQLTitle" + tag, the statement on one line with ";" for every line
// break.
namespace ButtonQueries {

// The library dataset a tag runs against (by its hundreds: 101-199 tools ...);
// nullptr for a tag in no range (100, 200 ... belong to none).
Dataset *datasetForTag(TDataModule1 &dm, int tag);

// The stored statement as it runs: every ";" a blank.
QString runnableText(const QString &stored);
// The stored statement as the editor shows it: every ";" a line break.
QString editorText(const QString &stored);
// The editor's text as it is stored: every line break (however the text spells it) a ";".
QString storedText(const QString &editor);

// Fills in "[]" (the Param: text, always), "[*1]" (machine, unless empty or exactly
// "All"), "[*2]" (sort 1) and "[*3]" (sort 2) (unless empty or exactly "None"), in
// that order, every occurrence, exactly as the texts stand.
QString substitute(QString statement, const QString &param, const QString &machine, const QString &sort1,
                   const QString &sort2);
// A placeholder is still in the text.
bool hasPlaceholder(const QString &statement);

// "No SQL statment for Button" + the tag's last digit + "\nCtrl-click button to set."
QString noStatementMessage(int tag);
QString badParameterMessage(const QString &statement);

// The configuration file's statement and title of a button ("" when missing).
QString storedStatement(int tag);
QString storedTitle(int tag);
void store(int tag, const QString &statement, const QString &title);

// Runs the button's statement against its library dataset (RunButtonQuery): a button
// without a statement only says so; a placeholder left over closes the list and says
// so; otherwise the statement replaces the list's. What the database rejects is not
// caught. A row still being edited in the list is stored first.
void RunButtonQuery(int tag, const QString &param, const QString &machine, const QString &sort1, const QString &sort2);

} // namespace ButtonQueries
