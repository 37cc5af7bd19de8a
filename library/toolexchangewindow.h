#pragma once
// A library window's import and export of tool data files: the file chooser, the
// import preview (with the CSV column mapping), the one write, and the export of the
// rows the window shows.

#include "data/exchange/toolimport.h"

#include <QDialog>

class DBGrid;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TLibraryWindow;

// What an import would do, row by row, before anything is written. The key, the
// file's unit and (for CSV) the column mapping may be changed; every change plans
// again. "Import" writes the plan in one go, "Import the valid rows" leaves the refused
// rows out, "Cancel" writes nothing. Shown without blocking, over the library window.
class TImportPreview : public QDialog {
    Q_OBJECT
public:
    TImportPreview(TLibraryWindow *window, QString fileName, ToolExchange::Format format, QByteArray content);

    const ToolExchange::ImportPlan &plan() const { return plan_; }

    QComboBox *KeyBox = nullptr;          // number, vendor + product id, description
    QComboBox *UnitBox = nullptr;         // the file's unit where the file does not say
    QTableWidget *MappingTable = nullptr; // CSV: file column -> library column
    QTableWidget *RowsTable = nullptr;    // where, what happens, why
    QLabel *SummaryLabel = nullptr;
    QLabel *NotesLabel = nullptr;
    QPushButton *ImportButton = nullptr;
    QPushButton *ImportValidButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // Plans again from the current choices; false (with the error shown) when the file
    // or the library cannot be read.
    bool replan();
    void write(bool validRowsOnly);

private:
    ToolExchange::ColumnMapping currentMapping() const;
    void fillMapping(const QStringList &header, const ToolExchange::ColumnMapping &mapping);

    TLibraryWindow *window_;
    QString fileName_;
    ToolExchange::Format format_;
    QByteArray content_;
    QStringList columns_;
    ToolExchange::ImportPlan plan_;
    bool filling_ = false;
};

// "Import...": the file chooser, then the preview. Nothing when cancelled.
void ImportToolData(TLibraryWindow *window);
// "Export...": the rows the window shows (after its machine filter and sort) with
// the grid's columns, to CSV, a tool table or a FreeCAD library (tool library only
// for the last two).
void ExportToolData(TLibraryWindow *window);
// The main window's "Export Tools...": the current operation's tool rows as the
// Tools tab shows them, to CSV, a tool table or a FreeCAD library.
void ExportOperationTools(DBGrid *toolsGrid);
// The tarnel.ini key of a library window's remembered CSV column mapping.
QString CsvMappingKey(const TLibraryWindow *window);
