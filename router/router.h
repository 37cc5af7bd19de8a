#pragma once
#include <QWidget>

class DBGrid;
class QComboBox;
class QLineEdit;

// Routers and the operations of the current router.
class TRouter : public QWidget {
    Q_OBJECT
public:
    explicit TRouter(QWidget *parent = nullptr);
    void FormCreate() {}

    // The router list and the operations of the current router, the stored-query
    // list (group 97) and the texts its placeholders read.
    DBGrid *RouterGrid = nullptr;
    DBGrid *RouterItemsGrid = nullptr;
    QComboBox *SQLComboBox = nullptr;
    QLineEdit *TeEdit1 = nullptr;
    QLineEdit *TeEdit2 = nullptr;
    QLineEdit *PartFilterEdit = nullptr;

    // Runs the stored query chosen when the list closes.
    void SQLComboBoxCloseUp();
};

extern TRouter *Router;
