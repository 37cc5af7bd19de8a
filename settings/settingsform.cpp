#include "settings/settingsform.h"

#include "settings/editorcolumns.h"
#include "settings/themechooser.h"
#include "settings/usermenu.h"

#include "data/errors.h"
#include "data/verodantypes.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
#include "grid/memobox.h"
#include "shell/configfile.h"
#include "shell/errorhandler.h"
#include "shell/mainwindowhost.h"
#include "shell/prompter.h"
#include "shell/startupform.h"
#include "shell/theme.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>

TSettings *Settings = nullptr;

namespace {

const QString &S = Config::Section;

// Selects the entry equal to value ignoring case; a value that is not listed leaves
// the list without a selection and with empty text.
void selectIgnoringCase(QComboBox *list, const QString &value)
{
    list->setCurrentIndex(list->findText(value, Qt::MatchFixedString));
}

void fillList(QComboBox *list, const QStringList &entries)
{
    list->clear();
    list->addItems(entries);
    list->setCurrentIndex(-1);
}

void reopenWithSql(Dataset &query, const QString &sql)
{
    query.close();
    query.setSql(sql);
    query.open();
}

} // namespace

TSettings::~TSettings()
{
    if (Settings == this)
        Settings = nullptr;
}

QString TSettings::tabName(int n) const
{
    return n >= 1 && n <= 7 ? tabNames_[size_t(n - 1)]->text() : QString();
}

QString TSettings::tabSort(int n) const
{
    return n >= 1 && n <= 7 ? tabSorts_[size_t(n - 1)]->currentText() : QString();
}

DBGrid *TSettings::pageGrid(int index) const
{
    return index >= 0 && index < SettingsPageCount ? pageGrids_[size_t(index)] : nullptr;
}

Dataset *TSettings::pageDataset(int index) const
{
    return index >= 0 && index < SettingsPageCount ? pageSources_[size_t(index)].dataSet : nullptr;
}

// ---------------------------------------------------------------------------
// Creation

void TSettings::bindEditors(TDataModule1 &dm)
{
    SettingsSQLTable.setConnection(&dm.Settings);
    SettingsSQLTable.setIndexFieldNames(QStringLiteral("sql_id"));
    for (int i = 0; i < SettingsPageCount; ++i) {
        const SettingsPage &page = settingsPages()[size_t(i)];
        DataSource &source = pageSources_[size_t(i)];
        source.name = QString::fromLatin1(page.grid) + QStringLiteral("Source");
        if (page.editor == EditorKind::StoredQueries)
            source.dataSet = &SettingsSQLTable;
        else
            source.dataSet = page.edited ? &(dm.*page.edited) : nullptr;
        if (DBGrid *grid = pageGrids_[size_t(i)])
            grid->setDataSource(&source);
    }
}

void TSettings::FormCreate()
{
    if (!DataModule1 || !mainWindowHost())
        throw VerodanError(QStringLiteral("The settings window needs the data module and the main window"));
    TDataModule1 &dm = *DataModule1;
    bindEditors(dm);
    namespace K = Config::Key;
    namespace D = Config::Default;

    // 1 - 4. Paths and the user menu are read whatever databases were found.
    SettingsPageControl->setCurrentIndex(0);
    const ConfigFile ini(configFileName());
    TeEdit1->setText(ini.readString(S, K::DatabasePath, D::DatabasePath));
    TeEdit3->setText(ini.readString(S, K::ReportPath, D::ReportPath));
    TeEdit4->setText(ini.readString(S, K::DefaultRouterReport, D::DefaultRouterReport));
    TeEdit5->setText(ini.readString(S, K::GageControlDatabase, D::GageControlDatabase));
    const UserMenuRows rows = readUserMenu(ini);
    fillUserMenuGrid(rows);
    createUserMenu(rows);

    // 5. The rest needs the plan and library databases. Besides a missing library,
    // this also stops when the main window's creation ended before it opened the
    // library (plan database missing or failing): it has already reported why, and
    // the steps below would only add errors about closed databases. A missing
    // gage-control file, which also leaves start-up incomplete, does not stop it.
    if (Flags::LibraryMissing || !dm.LibraryConnection.isOpen())
        return;

    // 6.
    ShowStartupStep(tr("Set Table Dropdowns"));
    const QStringList planTables = tableAndViewNames(dm.ADOConnection1);
    for (QComboBox *list : {Tab4Table, Tab2Table, Tab1Table})
        fillList(list, planTables);
    const QStringList libraryTables = tableAndViewNames(dm.LibraryConnection);
    for (QComboBox *list : {TeComboBox1, TeComboBox2, TeComboBox3})
        fillList(list, libraryTables);

    // 7 - 9.
    readTabs(ini);

    // 10.
    ShowStartupStep(tr("Set Optional Library Queries"));
    reopenWithSql(dm.ProcessQuery, QStringLiteral("select * from ") + ProcessLibraryTableName);
    reopenWithSql(dm.ControlQuery, QStringLiteral("select * from ") + ControlLibraryTableName);
    reopenWithSql(dm.InspectionQuery, QStringLiteral("select * from ") + InspectionLibraryTableName);

    // 11.
    ShowStartupStep(tr("Activate Optional Tables"));
    openOptionalTables(dm);

    // 12.
    ShowStartupStep(tr("Set Grids"));
    for (int number = 1; number <= 8; ++number)
        mainWindowHost()->BuildGridColumns(number);
    mainWindowHost()->ApplyPicklists();

    // 13.
    ShowStartupStep(tr("Programs Grid"));
    TeEdit1->setText(mainWindowHost()->DatabasePath);
    TeEdit3->setText(mainWindowHost()->ReportPath);

    // 14.
    setUpLayoutEditors(dm);

    // 15.
    UseGagesCheckBox->setChecked(mainWindowHost()->UseGageControl);
    EditOnCheckBox->setChecked(mainWindowHost()->EditAlways);
    HighlightLineCheckBox->setChecked(mainWindowHost()->HighlightLine);
    CompositeCheckBox->setChecked(mainWindowHost()->PrintComposite);
    MarkLibraryCheckBox->setChecked(mainWindowHost()->MarkLibraryChanges);
    optionsShown_ = true;

    // 16.
    dm.ProgQuery.first();
    dm.ToolTable.first();
    dm.ToolQuery.first();

    // 18.
    ShowStartupStep(tr("SQL Table"));
    openStoredQueries();
    Flags::StoredQueryGate = true;
}

void TSettings::fillUserMenuGrid(const UserMenuRows &rows)
{
    for (int r = 0; r < UserMenuRowCount; ++r) {
        const UserMenuRow &row = rows[size_t(r)];
        if (row.item.isEmpty())
            continue;
        const QString cells[3] = {row.item, row.command, row.parameter};
        for (int c = 0; c < 3; ++c)
            TeStringGrid1->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

void TSettings::createUserMenu(const UserMenuRows &rows)
{
    const bool any = std::any_of(rows.begin(), rows.end(), [](const UserMenuRow &r) { return !r.item.isEmpty(); });
    if (!any)
        return;
    ShowStartupStep(tr("User Menu"));
    for (const UserMenuRow &row : rows) {
        if (row.item.isEmpty())
            continue;
        QAction *entry = mainWindowHost()->addUserMenuEntry(row.item);
        const QString commandText = userMenuCommandText(row.command, row.parameter);
        connect(entry, &QAction::triggered, entry, guarded([commandText] { RunUserMenuCommand(commandText); }));
    }
}

void TSettings::readTabs(const ConfigFile &ini)
{
    // 7. Tab1Table .. Tab3Table name library tables, Tab4Table .. Tab6Table plan
    // tables; the lists named Tab1Table and Tab2Table carry the keys Tab6Table and
    // Tab5Table.
    std::array<QString, 6> tables;
    for (int n = 1; n <= 6; ++n)
        tables[size_t(n - 1)] = readTabTable(ini, n);
    ProcessLibraryTableName = tables[0];
    ControlLibraryTableName = tables[1];
    InspectionLibraryTableName = tables[2];
    QComboBox *const lists[6] = {TeComboBox1, TeComboBox2, TeComboBox3, Tab4Table, Tab2Table, Tab1Table};
    for (size_t i = 0; i < 6; ++i)
        selectIgnoringCase(lists[i], tables[i]);

    // 8.
    for (int n = 1; n <= 7; ++n)
        tabNames_[size_t(n - 1)]->setText(ini.readString(S, Config::Key::TabName(n), Config::Default::TabName(n)));
    tabsRead_ = true;
    applyTabCaptions();

    // 9.
    for (QComboBox *sort : tabSorts_)
        sort->setCurrentText(Config::Default::TabSort1);
}

void TSettings::applyTabCaptions()
{
    // Tab name n captions the main window's tab n - 1 (Process, Control, Setup,
    // Op. Detail, Tools, Fixtures, Gages).
    for (int n = 1; n <= 7; ++n)
        mainWindowHost()->setItemTabCaption(n, tabName(n));
}

void TSettings::openOptionalTables(TDataModule1 &dm)
{
    Dataset *const tables[3] = {&dm.ProcessTable, &dm.ControlTable, &dm.InspectionTable};
    const QString names[3] = {Tab1Table->currentText(), Tab2Table->currentText(), Tab4Table->currentText()};
    for (Dataset *d : tables)
        d->close();
    for (size_t i = 0; i < 3; ++i)
        tables[i]->setTableName(names[i]);
    const int keys[3] = {6, 5, 4}; // Tab6Table, Tab5Table, Tab4Table
    for (size_t i = 0; i < 3; ++i) {
        // An empty list entry: the configured table is not among the plan's tables.
        if (names[i].isEmpty())
            throw DatabaseError(QStringLiteral("The table \"%1\" that %2 in %3 names does not exist in %4.")
                                    .arg(readTabTable(ConfigFile(configFileName()), keys[i]),
                                         Config::Key::TabTable(keys[i]), QDir::toNativeSeparators(configFileName()),
                                         QDir::toNativeSeparators(dm.ADOConnection1.fileName())));
        tables[i]->open();
        tables[i]->setKeyOnlyUpdates(true);
    }
}

void TSettings::setUpLayoutEditors(TDataModule1 &dm)
{
    for (const LayoutEditorStep &step : layoutEditorSteps()) {
        ShowStartupStep(QString::fromLatin1(step.caption));
        const int index = [&] {
            for (int i = 0; i < SettingsPageCount; ++i)
                if (settingsPages()[size_t(i)].edited == step.layout)
                    return i;
            return -1;
        }();
        Dataset *layout = pageDataset(index);
        DBGrid *grid = pageGrid(index);
        if (!layout || !grid)
            continue;
        // The Process, Control and Inspection tables already show their configured
        // tables, so their field lists are the ones in use.
        const auto dataFields = settingsPages()[size_t(index)].dataFields;
        grid->setColumns(
            layoutEditorColumns(layout->fieldNames(), dataFields ? (dm.*dataFields).fieldNames() : QStringList()));
        layout->setKeyOnlyUpdates(true);
    }
}

void TSettings::openStoredQueries()
{
    // The page stays empty when the table cannot be opened.
    try {
        SettingsSQLTable.close();
        SettingsSQLTable.setTableName(QStringLiteral("sqltable"));
        SettingsSQLTable.open();
        SettingsSQLTable.setKeyOnlyUpdates(true);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Save and close

UserMenuRows TSettings::userMenuRows() const
{
    UserMenuRows rows;
    for (int r = 0; r < UserMenuRowCount; ++r) {
        auto cell = [&](int c) {
            const QTableWidgetItem *item = TeStringGrid1->item(r, c);
            return item ? item->text() : QString();
        };
        rows[size_t(r)] = {cell(0), cell(1), cell(2)};
    }
    return rows;
}

SavedSettings TSettings::savedSettings() const
{
    SavedSettings s;
    s.databasePath = TeEdit1->text();
    s.reportPath = TeEdit3->text();
    s.defaultRouterReport = TeEdit4->text();
    s.gageControlDatabase = TeEdit5->text();
    if (optionsShown_)
        s.options = SettingsOptions{CompositeCheckBox->isChecked(), EditOnCheckBox->isChecked(),
                                    HighlightLineCheckBox->isChecked(), UseGagesCheckBox->isChecked(),
                                    MarkLibraryCheckBox->isChecked()};
    s.theme = {mainWindowHost()->ThemeIndex, mainWindowHost()->ThemeColor, mainWindowHost()->ThemeBrightness};
    s.userMenu = userMenuRows();
    if (tabsRead_) {
        TabSettings tabs;
        tabs.tables = {TeComboBox1->currentText(), TeComboBox2->currentText(), TeComboBox3->currentText(),
                       Tab4Table->currentText(),   Tab2Table->currentText(),   Tab1Table->currentText()};
        for (int n = 1; n <= 7; ++n)
            tabs.names[size_t(n - 1)] = tabName(n);
        tabs.sort1 = tabSort(1);
        s.tabs = tabs;
    }
    return s;
}

// What a Save changes in the running program once the file holds the new values.
void TSettings::applySavedSettings(const SavedSettings &saved)
{
    if (saved.options) {
        mainWindowHost()->PrintComposite = saved.options->printComposite;
        mainWindowHost()->EditAlways = saved.options->editAlways;
        mainWindowHost()->HighlightLine = saved.options->highlightLine;
        mainWindowHost()->UseGageControl = saved.options->useGageControl;
        mainWindowHost()->MarkLibraryChanges = saved.options->markLibraryChanges;
    }
    if (saved.tabs) {
        ProcessLibraryTableName = saved.tabs->tables[0];
        ControlLibraryTableName = saved.tabs->tables[1];
        InspectionLibraryTableName = saved.tabs->tables[2];
        applyTabCaptions();
        // Re-sorting re-reads the rows; skip it when the order stays the same.
        Dataset &process = DataModule1->ProcessTable;
        const QString order = QStringLiteral("S_ID;") + saved.tabs->sort1;
        if (process.indexFieldNames().compare(order, Qt::CaseInsensitive) != 0)
            process.setIndexFieldNames(order);
    }
}

void TSettings::SaveButtonClick()
{
    if (!DataModule1 || !mainWindowHost())
        return;
    TDataModule1 &dm = *DataModule1;
    // The window stays shown while Save works and closes only at its end: a step
    // that fails is reported by the general error handler, and the user can correct
    // the cause and save again, or cancel.
    if (SQLGridClicked)
        storePendingEdit(SettingsSQLTable);
    if (mainWindowHost()->Grid1KeyPressed)
        mainWindowHost()->BuildGridColumns(1);
    if (mainWindowHost()->ToolGridKeyPressed)
        mainWindowHost()->BuildGridColumns(2);
    if (ToolLibraryColumnEntered) {
        try {
            storePendingEdit(dm.SettingsToolLibraryGridTable);
        } catch (...) {
            // Ignored, as the commits on closing would meet it again anyway.
        }
    }
    SQLGridClicked = false;
    ToolLibraryColumnEntered = false;
    mainWindowHost()->Grid1KeyPressed = false;
    mainWindowHost()->ToolGridKeyPressed = false;

    // One write of the file: either every key is stored or, when it fails, none.
    const SavedSettings saved = savedSettings();
    ConfigFile(configFileName()).writeStrings(S, savedSettingsKeys(saved));
    applySavedSettings(saved);

    try {
        mainWindowHost()->FillSQLComboBoxes();
    } catch (...) {
    }
    if (!Flags::LibraryMissing)
        mainWindowHost()->ApplyGridOptions();
    done(Accepted);
}

void TSettings::CancelButtonClick()
{
    // The fields keep what was typed; only the file is left as it was.
    reject();
}

void TSettings::done(int result)
{
    if (!Flags::LibraryMissing && DataModule1) {
        QList<Dataset *> datasets;
        for (const QString &table : closingCommitTables())
            datasets << editorDataset(*DataModule1, table);
        storePendingEdits(datasets);
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------------------
// Page handlers

void TSettings::DeleteRecordButtonClick()
{
    // At once and without asking; an empty table is refused by the data layer.
    if (Dataset *d = pageDataset(SettingsPageControl->currentIndex()))
        d->remove();
}

void TSettings::TeButton1Click()
{
    if (!mainWindowHost())
        return;
    TThemeChooser chooser(this);
    chooser.setValues(mainWindowHost()->ThemeIndex, mainWindowHost()->ThemeColor, mainWindowHost()->ThemeBrightness);
    connect(&chooser, &TThemeChooser::themeChanged, this, guarded([](int theme, int hue, int brightness) {
        mainWindowHost()->ThemeIndex = theme;
        mainWindowHost()->ThemeColor = hue;
        mainWindowHost()->ThemeBrightness = brightness;
        applyTheme(theme, hue, brightness);
    }));
    chooser.exec();
}

void TSettings::chooseFolder(QLineEdit *field, const QString &caption)
{
    const QString folder = prompter().folderName(caption, field->text());
    if (!folder.isEmpty())
        field->setText(withTrailingSeparator(folder));
}

void TSettings::chooseFile(QLineEdit *field, const QString &caption, const QString &filter)
{
    const QString file = prompter().openFileName(caption, filter, programFolder());
    if (!file.isEmpty())
        field->setText(file);
}

void TSettings::DatabasePathButtonClick()
{
    chooseFolder(TeEdit1, tr("Database Path"));
}

void TSettings::ReportPathButtonClick()
{
    chooseFolder(TeEdit3, tr("Reports Path"));
}

void TSettings::RouterReportButtonClick()
{
    chooseFile(TeEdit4, tr("Default Router Report"), tr("Report Files (*.qr2)"));
}

void TSettings::GageDatabaseButtonClick()
{
    chooseFile(TeEdit5, QStringLiteral("Gage Control Database"), QStringLiteral("MDB Files (*.mdb)"));
}

void TSettings::TeDBGrid7CellClick(int column)
{
    const QString field = TeDBGrid7->datasetModel()->fieldName(column);
    if (!field.toUpper().contains(QLatin1String("MEMO")) || !DataModule1)
        return;
    Dataset &reports = DataModule1->ReportsTable;
    ShowMemoWindow(&reports, field);
    // Stored at once: a later Cancel of the settings window does not take it back.
    storePendingEdit(reports);
}

void TSettings::TeDBGrid19CellClick()
{
    SQLGridClicked = true;
}

void TSettings::TeDBGrid4ColEnter()
{
    ToolLibraryColumnEntered = true;
}
