#pragma once
#include <QDialog>

class DBGrid;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Lists the operations that a library update touched, prints the list and prints a
// report for every touched operation.
class TUpdateList : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateList(QWidget *parent = nullptr);
    void FormCreate();

    void TeEffectSpeedButton1Click(); // Print List
    void TeEffectSpeedButton2Click(); // Print Tarnels

    QGroupBox *TeHeaderPanel1 = nullptr; // "Changed Operations"
    QPlainTextEdit *TeMemo1 = nullptr;
    QToolButton *TeEffectSpeedButton1 = nullptr;
    QPushButton *TeButton1 = nullptr;
    QToolButton *TeEffectSpeedButton2 = nullptr;
    QLabel *TeLabel1 = nullptr;
    QComboBox *TeComboBox1 = nullptr;
};

extern TUpdateList *UpdateList;

// The title of the printed list's job.
inline const QString UpdatedProgramsTitle = QStringLiteral("Updated Programs");

// Closes and reopens the grid's dataset so that it shows what a run changed.
void ReopenGridData(DBGrid *grid);
// Adds the summary lines to the current run's list, shows the update list modally and
// sets the counters to 0.
void ShowUpdateSummary();
