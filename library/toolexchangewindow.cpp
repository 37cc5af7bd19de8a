/*
 * Imports tool data files into a library window's table through a preview dialog, and exports the
 * rows a grid shows to CSV, a LinuxCNC tool table or a FreeCAD library. ImportToolData checks the
 * connection, stores any value being typed, reads and checks the file, then opens a
 * TImportPreview. Its replan reads the content again, applies the CSV column mapping and plans the
 * import against the stored rows. Its write plans once more and writes only when the summary still
 * matches the one shown. The CSV mapping and the tool table's columns are remembered in tarnel.ini
 * under keys built from the library name, and every export goes through exportGridRows with the
 * titles from titlesOf.
 */
#include "library/toolexchangewindow.h"

#include "data/connection.h"
#include "grid/dbgrid.h"
#include "library/librarywindow.h"
#include "shell/busycursor.h"
#include "shell/configfile.h"
#include "shell/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace ToolExchange;

namespace {

// The first entry of every mapping box: currentMapping stores a file column set to it with an
// empty library column.
const QString NotImported = QStringLiteral("(not imported)");

// The command line's library names by item tab, for the remembered mapping.
QString libraryName(const TLibraryWindow *window)
{
    // The list is indexed by the window's tab. Index 0 and any tab past the end give an empty
    // name, because value() returns an empty string out of range. For example, tab 5 gives
    // "Tools".
    static const QStringList byTab = {QString(),
                                      QStringLiteral("Process"),
                                      QStringLiteral("Control"),
                                      QStringLiteral("Setup"),
                                      QStringLiteral("Inspection"),
                                      QStringLiteral("Tools"),
                                      QStringLiteral("Fixtures"),
                                      QStringLiteral("Gages")};
    return byTab.value(window->kind().tab);
}

bool isToolLibrary(const TLibraryWindow *window)
{
    // Only the Tools tab counts. Import takes formats other than CSV only for it, and export
    // offers tbl and fctl only for it.
    return libraryName(window) == QLatin1String("Tools");
}

Unit libraryUnit()
{
    // The stored text defaults to "mm", and a text that unitFromText does not recognise falls back
    // to millimetres.
    return unitFromText(tarnelIni().readString(Config::Section, UnitKey, QStringLiteral("mm")))
        .value_or(Unit::Millimetre);
}

QString machineOf(const TLibraryWindow *window)
{
    // A window without TeComboBox2 has no machine. "ALL" also gives an empty machine, so the plan
    // is not limited to one machine.
    const QString machine = window->TeComboBox2 ? window->TeComboBox2->currentText() : QString();
    return machine == QLatin1String("ALL") ? QString() : machine;
}

QVector<QPair<QString, QString>> titlesOf(const DBGrid *grid, const Dataset *dataset);

QVector<QPair<QString, QString>> gridTitles(const TLibraryWindow *window)
{
    // The library grid's visible columns with their titles, or every field when the grid has no
    // layout.
    return titlesOf(window->LibraryGrid, window->libraryDataset());
}

} // namespace

QString CsvMappingKey(const TLibraryWindow *window)
{
    // For example, the Tools tab gives "CsvColumnsTools", so each library keeps its own mapping.
    return QStringLiteral("CsvColumns") + libraryName(window);
}

TImportPreview::TImportPreview(TLibraryWindow *window, QString fileName, Format format, QByteArray content)
    : QDialog(window), window_(window), fileName_(std::move(fileName)), format_(format), content_(std::move(content))
{
    setObjectName(QStringLiteral("ImportPreview"));
    setWindowTitle(QStringLiteral("Import %1").arg(QFileInfo(fileName_).fileName()));
    // The dialog frees itself when closed. ImportToolData creates it with new and keeps no pointer
    // to it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 480);

    KeyBox = new QComboBox(this);
    KeyBox->setObjectName(QStringLiteral("KeyBox"));
    KeyBox->addItem(QStringLiteral("Tool number"), int(MatchKey::Number));
    KeyBox->addItem(QStringLiteral("Vendor + product id"), int(MatchKey::VendorProduct));
    KeyBox->addItem(QStringLiteral("Description"), int(MatchKey::Description));
    UnitBox = new QComboBox(this);
    UnitBox->setObjectName(QStringLiteral("UnitBox"));
    UnitBox->addItem(QStringLiteral("mm"), int(Unit::Millimetre));
    UnitBox->addItem(QStringLiteral("inch"), int(Unit::Inch));
    // The file's unit starts as the library's own unit.
    UnitBox->setCurrentIndex(libraryUnit() == Unit::Inch ? 1 : 0);
    auto *choices = new QFormLayout;
    choices->addRow(QStringLiteral("Match rows by:"), KeyBox);
    choices->addRow(QStringLiteral("Unit of the file where it does not say:"), UnitBox);

    MappingTable = new QTableWidget(0, 2, this);
    MappingTable->setObjectName(QStringLiteral("MappingTable"));
    MappingTable->setHorizontalHeaderLabels({QStringLiteral("File column"), QStringLiteral("Library column")});
    MappingTable->horizontalHeader()->setStretchLastSection(true);
    // Only a CSV file has a mapping to choose, so the table is hidden for the other formats.
    MappingTable->setVisible(format_ == Format::Csv);

    RowsTable = new QTableWidget(0, 3, this);
    RowsTable->setObjectName(QStringLiteral("RowsTable"));
    RowsTable->setHorizontalHeaderLabels({QStringLiteral("Row"), QStringLiteral("Action"), QStringLiteral("Details")});
    RowsTable->horizontalHeader()->setStretchLastSection(true);
    RowsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    NotesLabel = new QLabel(this);
    NotesLabel->setObjectName(QStringLiteral("NotesLabel"));
    NotesLabel->setWordWrap(true);

    ImportButton = new QPushButton(QStringLiteral("Import"), this);
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    ImportValidButton = new QPushButton(QStringLiteral("Import the valid rows"), this);
    ImportValidButton->setObjectName(QStringLiteral("ImportValidButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // With no button auto-default, pressing Return in a combo box clicks none of the three
    // buttons.
    for (QPushButton *b : {ImportButton, ImportValidButton, CancelButton})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ImportButton);
    buttons->addWidget(ImportValidButton);
    buttons->addWidget(CancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(MappingTable, 1);
    layout->addWidget(RowsTable, 2);
    layout->addWidget(SummaryLabel);
    layout->addWidget(NotesLabel);
    layout->addLayout(buttons);

    // Changing the match key or the file's unit plans the whole import again.
    connect(KeyBox, &QComboBox::currentIndexChanged, this, guarded([this] { replan(); }));
    connect(UnitBox, &QComboBox::currentIndexChanged, this, guarded([this] { replan(); }));
    // Both write buttons go through busyCommand and differ only in whether refused rows are left
    // out.
    connect(ImportButton, &QPushButton::clicked, this, busyCommand([this] { write(false); }));
    connect(ImportValidButton, &QPushButton::clicked, this, busyCommand([this] { write(true); }));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The library table's column names are offered in every mapping box. They must be read before
    // the first replan, which fillMapping and the remembered-mapping check depend on.
    columns_ = describeTable(*window_->libraryDataset()->connection(), window_->libraryTable()).columns;
}

ColumnMapping TImportPreview::currentMapping() const
{
    ColumnMapping mapping;
    for (int r = 0; r < MappingTable->rowCount(); ++r) {
        const auto *box = qobject_cast<QComboBox *>(MappingTable->cellWidget(r, 1));
        const QString column = box ? box->currentText() : QString();
        // Each table row gives one entry keyed by the file column's header text. A row without a
        // box maps to an empty column.
        mapping.insert(MappingTable->item(r, 0)->text(), column == NotImported ? QString() : column);
    }
    return mapping;
}

void TImportPreview::fillMapping(const QStringList &header, const ColumnMapping &mapping)
{
    // While the boxes are being rebuilt (this runs inside replan), filling_ stops their index
    // changes from calling replan again.
    filling_ = true;
    MappingTable->setRowCount(int(header.size()));
    for (int r = 0; r < header.size(); ++r) {
        MappingTable->setItem(r, 0, new QTableWidgetItem(header[r]));
        auto *box = new QComboBox;
        box->setObjectName(QStringLiteral("MappingBox%1").arg(r));
        box->addItem(NotImported);
        box->addItems(columns_);
        const QString column = mapping.value(header[r]);
        // An empty mapped name, or a name not found among the library columns (findText gives -1,
        // and qMax turns it into 0), selects NotImported. Names match case-insensitively.
        box->setCurrentIndex(column.isEmpty() ? 0 : qMax(0, box->findText(column, Qt::MatchFixedString)));
        connect(box, &QComboBox::currentIndexChanged, this, guarded([this] {
                    if (!filling_)
                        replan();
                }));
        MappingTable->setCellWidget(r, 1, box);
    }
    filling_ = false;
}

bool TImportPreview::replan()
{
    try {
        ReadOptions options;
        options.libraryUnit = libraryUnit();
        options.fileUnit = Unit(UnitBox->currentData().toInt());
        // The content is read again on every plan, so a change of unit takes effect.
        ReadResult read = readContent(content_, fileName_, format_, options);
        if (format_ == Format::Csv) {
            // The mapping boxes are rebuilt only when the header's width differs from the table's
            // row count. That happens on the first plan, when the table has 0 rows. Later plans
            // keep the user's box choices.
            if (MappingTable->rowCount() != read.header.size()) {
                // The first plan: the remembered mapping where it names the file's
                // columns, else the columns' and titles' names.
                ColumnMapping mapping = guessMapping(read.header, columns_, gridTitles(window_));
                const ColumnMapping remembered =
                    mappingFromText(tarnelIni().readString(Config::Section, CsvMappingKey(window_), QString()));
                // A remembered entry overrides the guess only for a column that the file's header
                // has. Its target must be empty (not imported) or one of the library's columns,
                // compared case-insensitively, so a stale mapping never names a missing column.
                for (auto it = remembered.begin(); it != remembered.end(); ++it)
                    if (mapping.contains(it.key())
                        && (it.value().isEmpty() || columns_.contains(it.value(), Qt::CaseInsensitive)))
                        mapping.insert(it.key(), it.value());
                fillMapping(read.header, mapping);
            }
            // The mapping applied is the one the boxes show, which covers both a fresh fill and
            // the user's edits.
            applyMapping(read, currentMapping());
        }
        // Rows are matched by the key chosen in KeyBox and planned for the window's current
        // machine, if any.
        plan_ = planImport(*window_->libraryDataset()->connection(), window_->libraryTable(), read,
                           MatchKey(KeyBox->currentData().toInt()), machineOf(window_));
    } catch (const VerodanError &e) {
        plan_ = {};
        RowsTable->setRowCount(0);
        SummaryLabel->setText(e.message());
        NotesLabel->clear();
        ImportButton->setEnabled(false);
        ImportValidButton->setEnabled(false);
        return false;
    }
    RowsTable->setRowCount(int(plan_.rows.size()));
    for (int r = 0; r < plan_.rows.size(); ++r) {
        const PlannedRow &row = plan_.rows[r];
        RowsTable->setItem(r, 0, new QTableWidgetItem(row.where));
        RowsTable->setItem(r, 1, new QTableWidgetItem(actionName(row.action)));
        // A refused row shows its reason, and any other row lists the columns it changes.
        RowsTable->setItem(
            r, 2,
            new QTableWidgetItem(row.action == Action::Refused ? row.reason : row.changed.join(QStringLiteral(", "))));
    }
    SummaryLabel->setText(plan_.summary());
    NotesLabel->setText(plan_.notes.join(QLatin1Char('\n')));
    // Exactly one write button is enabled. A plan with any refused row can only be written without
    // those rows, and a plan with none only as a whole.
    const bool refused = plan_.hasRefused();
    ImportButton->setEnabled(!refused);
    ImportValidButton->setEnabled(refused);
    return true;
}

void TImportPreview::write(bool validRowsOnly)
{
    // The library may have changed since the preview (another seat): what is written
    // is what the preview shows, or nothing.
    const QString shown = plan_.summary();
    // The plan is made again against the library as it is now. If that fails, the dialog stays
    // open with the error shown and nothing is written.
    if (!replan())
        return;
    // Any difference in the summary stops the write. The preview already shows the new plan, so
    // the user sees what would now happen.
    if (plan_.summary() != shown) {
        prompter().warning(QStringLiteral("The library changed since the preview: %1. Look at the preview again.")
                               .arg(plan_.summary()));
        return;
    }
    // The refused rows are left out only when validRowsOnly is set.
    const int written = applyImport(*window_->libraryDataset()->connection(), plan_, validRowsOnly);
    if (format_ == Format::Csv) {
        try {
            // The mapping is remembered only after the rows are written, so a failed write keeps
            // the earlier mapping.
            tarnelIni().writeString(Config::Section, CsvMappingKey(window_), mappingToText(currentMapping()));
        } catch (const ConfigWriteError &e) {
            prompter().warning(e.message()); // the rows are written; only the mapping is not kept
        }
    }
    // The window reads its rows again so that it shows what was written.
    window_->RequeryLibrary();
    accept();
    prompter().message(QStringLiteral("Imported %1 rows: %2").arg(written).arg(plan_.summary()));
}

void ImportToolData(TLibraryWindow *window)
{
    // Without an open connection to the library, Import does nothing.
    if (!window->libraryDataset() || !window->libraryDataset()->connection()
        || !window->libraryDataset()->connection()->isOpen())
        return;
    // A value being typed is stored first: the preview compares with the stored rows.
    if (!window->LibraryGrid->commitPendingEdit())
        return;
    const QString fileName = prompter().openFileName(QStringLiteral("Import"), importFilter());
    if (fileName.isEmpty())
        return;
    // The format follows from the file name. An unknown type gives no format and is refused.
    const auto format = formatOfFile(fileName);
    if (!format) {
        prompter().error(QStringLiteral("%1: not a file type Verodan imports (csv, tbl, fctb, fctl, json)")
                             .arg(QFileInfo(fileName).fileName()));
        return;
    }
    // Only the Tools library takes formats other than CSV.
    if (*format != Format::Csv && !isToolLibrary(window)) {
        prompter().error(QStringLiteral("This library takes CSV files only"));
        return;
    }
    QByteArray content;
    QString error;
    try {
        // The library's own bits and FreeCAD libraries read their bit files when planned.
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw FormatError{
                QStringLiteral("%1: cannot be read: %2").arg(QFileInfo(fileName).fileName(), file.errorString())};
        // The size is checked before reading. Reading at most MaxFileBytes + 1 bytes also bounds a
        // file that grows after the check.
        if (file.size() > MaxFileBytes)
            throw FormatError{QStringLiteral("%1: larger than %2 MB; split it into smaller files")
                                  .arg(QFileInfo(fileName).fileName())
                                  .arg(MaxFileBytes / (1024 * 1024))};
        content = file.read(MaxFileBytes + 1);
        // A first read with default options rejects bad content before any dialog opens. Its
        // result is not kept.
        readContent(content, fileName, *format, {}); // refuses a file that is not what it says
    } catch (const VerodanError &e) {
        prompter().error(e.message());
        return;
    }
    // replan runs before open() so that the first view shows a plan or the error. open() shows the
    // dialog window-modally and returns at once.
    auto *preview = new TImportPreview(window, fileName, *format, content);
    preview->replan();
    preview->open();
}

namespace {

// The first item of the pocket box: choosing it leaves the pocket column empty.
const QString PocketIsNumber = QStringLiteral("(the tool number)");
// The first item of the diameter and length boxes: choosing it leaves that column empty.
const QString NoColumn = QStringLiteral("(none)");

// Which exported columns give the tool table's T, P, D and Z words: four drop-down
// lists, offered as last chosen for this library (rememberKey in tarnel.ini, the four
// names joined by "|"). Nothing when cancelled.
std::optional<ToolTableColumns> chooseToolTableColumns(const QStringList &columns, const QString &rememberKey)
{
    ToolTableColumns chosen;
    // A missing setting splits into one empty part, so only a stored value with exactly four parts
    // presets the boxes.
    const QStringList remembered =
        tarnelIni().readString(Config::Section, rememberKey, QString()).split(QLatin1Char('|'));
    if (remembered.size() == 4) {
        chosen.number = remembered[0];
        chosen.pocket = remembered[1];
        chosen.diameter = remembered[2];
        chosen.length = remembered[3];
    }
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("ToolTableColumnsDialog"));
    dialog.setWindowTitle(QStringLiteral("Tool table columns"));
    auto *form = new QFormLayout(&dialog);
    // Each box optionally starts with a placeholder item, then lists every column. The remembered
    // name is matched case-insensitively, and index 0 is the fallback. The number box has no
    // placeholder, so it falls back to the first column.
    const auto box = [&](const char *name, const QString &label, const QString &first, const QString &current) {
        auto *b = new QComboBox(&dialog);
        b->setObjectName(QLatin1String(name));
        if (!first.isEmpty())
            b->addItem(first);
        b->addItems(columns);
        const int at = current.isEmpty() ? -1 : b->findText(current, Qt::MatchFixedString);
        b->setCurrentIndex(at >= 0 ? at : 0);
        form->addRow(label, b);
        return b;
    };
    QComboBox *number = box("NumberColumnBox", QStringLiteral("Tool number (T):"), {}, chosen.number);
    QComboBox *pocket = box("PocketColumnBox", QStringLiteral("Pocket (P):"), PocketIsNumber, chosen.pocket);
    QComboBox *diameter = box("DiameterColumnBox", QStringLiteral("Diameter (D):"), NoColumn, chosen.diameter);
    QComboBox *length = box("LengthColumnBox", QStringLiteral("Length (Z):"), NoColumn, chosen.length);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("ToolTableColumnsButtons"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // exec() blocks until the user closes the dialog. Cancel returns nothing and saves nothing.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const auto choice = [](const QComboBox *b, const QString &none) {
        // A placeholder item becomes an empty column name.
        return b->currentText() == none ? QString() : b->currentText();
    };
    chosen.number = number->currentText();
    chosen.pocket = choice(pocket, PocketIsNumber);
    chosen.diameter = choice(diameter, NoColumn);
    chosen.length = choice(length, NoColumn);
    try {
        // Stored in the same four-part form read above, for example "T|(empty)|DIA|LEN" written as
        // the names joined by "|".
        tarnelIni().writeString(
            Config::Section, rememberKey,
            QStringList{chosen.number, chosen.pocket, chosen.diameter, chosen.length}.join(QLatin1Char('|')));
    } catch (const ConfigWriteError &e) {
        prompter().warning(e.message()); // the export goes on; only the choice is not kept
    }
    return chosen;
}

// The rows a grid shows (its filter and order) with its columns and titles, to CSV,
// or for tool rows also to a tool table or a FreeCAD library. rememberKey: where the
// tool table's columns are remembered.
void exportGridRows(Dataset *dataset, const QVector<QPair<QString, QString>> &titles, bool tools,
                    const QString &rememberKey)
{
    // A missing or closed dataset exports nothing.
    if (!dataset || !dataset->isOpen())
        return;
    const QString filter = tools ? QStringLiteral("CSV (*.csv)|*.csv|LinuxCNC tool table (*.tbl)|*.tbl|"
                                                  "FreeCAD tool library (*.fctl)|*.fctl")
                                 : QStringLiteral("CSV (*.csv)|*.csv");
    QString fileName = prompter().saveFileName(QStringLiteral("Export"), filter);
    if (fileName.isEmpty())
        return;
    // A name without a suffix is written as CSV.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".csv");
    const auto format = formatOfFile(fileName);
    // Only csv, tbl and fctl are written, and tbl and fctl only for tool rows. FreeCAD bit and
    // Fusion files are import-only here.
    if (!format || *format == Format::FreeCadBit || *format == Format::Fusion || (*format != Format::Csv && !tools)) {
        prompter().error(QStringLiteral("%1: export writes %2")
                             .arg(QFileInfo(fileName).fileName(),
                                  tools ? QStringLiteral("csv, tbl or fctl") : QStringLiteral("csv")));
        return;
    }
    ExportRows rows;
    rows.unit = libraryUnit();
    QVector<int> fields;
    // Columns follow the grid's visible order. A title whose field the dataset lacks, or a field
    // already taken, is skipped.
    for (const auto &t : titles) {
        const int f = dataset->fieldIndex(t.first);
        if (f < 0 || fields.contains(f))
            continue;
        fields << f;
        rows.columns << dataset->fields()[f].name;
        rows.titles << t.second;
    }
    // The formats other than CSV pick their columns by name: every field is offered.
    if (*format != Format::Csv)
        for (int f = 0; f < dataset->fieldCount(); ++f)
            if (!fields.contains(f)) {
                fields << f;
                rows.columns << dataset->fields()[f].name;
                rows.titles << dataset->fields()[f].name;
            }
    // Every record the dataset holds is exported, in its current order.
    for (int p = 0; p < dataset->recordCount(); ++p) {
        QStringList values;
        for (int f : fields) {
            const QVariant v = dataset->valueAt(p, f);
            // Double values go through numberText, and all other values take the dataset's own
            // text.
            values << (v.typeId() == QMetaType::Double ? numberText(v.toDouble()) : dataset->textAt(p, f));
        }
        rows.rows << values;
    }
    QStringList notes;
    QVector<QPair<QString, QByteArray>> files;
    if (*format == Format::Csv)
        files.append({fileName, writeCsv(rows)});
    else if (*format == Format::ToolTable) {
        // Which columns give the tool table's T, P, D and Z words: the user's choice.
        const auto columns = chooseToolTableColumns(rows.columns, rememberKey);
        if (!columns)
            return;
        files.append({fileName, writeToolTable(rows, *columns, &notes)});
    } else {
        // A FreeCAD library may produce several files, named from fileName.
        files = writeFreeCad(rows, fileName, &notes);
    }
    writeFiles(files); // an error reaches the general error handler: nothing was replaced
    QString text = QStringLiteral("Exported %1 rows to %2").arg(rows.rows.size()).arg(QFileInfo(fileName).fileName());
    if (!notes.isEmpty())
        text += QLatin1Char('\n') + notes.join(QLatin1Char('\n'));
    prompter().message(text);
}

// A null dataset with a grid that has no layout gives no titles, and so an empty export.
QVector<QPair<QString, QString>> titlesOf(const DBGrid *grid, const Dataset *dataset)
{
    QVector<QPair<QString, QString>> titles;
    // A grid without a layout shows every field under its name.
    if (!grid->hasBuiltColumns()) {
        if (dataset)
            for (const QString &f : dataset->fieldNames())
                titles.append({f, f});
        return titles;
    }
    for (const GridColumn &c : grid->columns())
        if (c.visible)
            titles.append({c.fieldName, c.title.isEmpty() ? c.fieldName : c.title});
    return titles;
}

} // namespace

void ExportToolData(TLibraryWindow *window)
{
    // The result is not checked here, so the export goes on with the rows the dataset holds.
    window->LibraryGrid->commitPendingEdit();
    exportGridRows(window->libraryDataset(), gridTitles(window), isToolLibrary(window),
                   QStringLiteral("TblColumns") + libraryName(window));
}

void ExportOperationTools(DBGrid *toolsGrid)
{
    // A missing grid or a grid without a dataset exports nothing.
    if (!toolsGrid || !toolsGrid->dataset())
        return;
    if (!toolsGrid->commitPendingEdit())
        return;
    // Operation tools are always exported as tool rows and share one remembered column choice.
    exportGridRows(toolsGrid->dataset(), titlesOf(toolsGrid, toolsGrid->dataset()), true,
                   QStringLiteral("TblColumnsOperation"));
}
