#pragma once
#include <QWidget>

class DBGrid;
class Dataset;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SplitterBar;

// Routers and the operations of the current router. Created once at start-up, shown
// without being modal by the main window's "Router" button; it stays on top, since
// the operation it adds is the main window's current one.
class TRouter : public QWidget {
    Q_OBJECT
public:
    explicit TRouter(QWidget *parent = nullptr);
    ~TRouter() override;

    // Opens the router datasets and builds both grids' columns from their layout
    // tables (every field shows when the library database is missing).
    void FormCreate();

    // Reads the operations of the current router into RouterItemsQuery. The data
    // module calls it after every move of the router list.
    void RefreshRouterItems();
    // Numbers the current router's links 1, 2, 3 ...
    void RenumberRouterLinks();

    // Handlers. Each body runs inside the general error handler.
    void TeSpeedButton5Click(); // Insert New Router
    void TeSpeedButton4Click(); // Print Router
    void TeSpeedButton7Click(); // Preview Router
    void TeSpeedButton9Click(); // Duplicate Router
    void TeSpeedButton6Click(); // Filter Parts
    void SQLComboBoxCloseUp();  // a stored query chosen
    void TeSpeedButton1Click(); // Add Operation
    void TeSpeedButton3Click(); // Jump to Operation
    void TeSpeedButton2Click(); // Delete Current Record
    void MoveUpClick();
    void MoveDownClick();
    void TeButton1Click(); // Close
    void LayoutPass();

    // Top panel.
    QFrame *TopPanel = nullptr;
    QToolButton *TeSpeedButton5 = nullptr; // Insert New Router
    QToolButton *TeSpeedButton4 = nullptr; // Print Router
    QToolButton *TeSpeedButton7 = nullptr; // Preview Router
    QToolButton *TeSpeedButton9 = nullptr; // Duplicate Router
    QLabel *TeLabel1 = nullptr;            // "Rout" / "Filter:"
    QComboBox *PartSortCombo = nullptr;
    QLabel *TeLabel2 = nullptr; // "="
    QLineEdit *PartFilterEdit = nullptr;
    QToolButton *TeSpeedButton6 = nullptr; // Filter Parts
    QLabel *SQLLabel = nullptr;            // "SQL:"
    QComboBox *SQLComboBox = nullptr;
    QLineEdit *TeEdit1 = nullptr;
    QLineEdit *TeEdit2 = nullptr; // also the delete-all keyword

    DBGrid *RouterGrid = nullptr;
    SplitterBar *Splitter1 = nullptr;
    DBGrid *RouterItemsGrid = nullptr;

    // Bottom panel.
    QFrame *BottomPanel = nullptr;
    QToolButton *TeSpeedButton1 = nullptr; // Add Operation
    QToolButton *TeSpeedButton3 = nullptr; // Jump to Operation
    QToolButton *TeSpeedButton2 = nullptr; // Delete Current Record
    QToolButton *MoveUp = nullptr;
    QToolButton *MoveDown = nullptr;
    QPushButton *TeButton1 = nullptr; // &Close

    // The split position kept for the run (top of the splitter).
    int Split = 0;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    // The current router's key, 0 when there is none (an empty list, or a new router
    // not yet stored).
    qint64 currentRouter() const;
    // The selected operation's key ("programs.P_ID" of the operations grid), 0 for none.
    qint64 selectedOperation() const;
    // Stores what is typed into the router list first, so its key is known.
    void storePendingRouter();
    // After a change of the links: the operations again, with operation current.
    void showOperation(qint64 operation);
    void moveSelected(bool up);
    void deleteRouter();
    void deleteAllRouters();
    void deleteRouterOperation();

    bool deletingAll_ = false;
};

extern TRouter *Router;
