#pragma once
#include <QWidget>

// Routers and the operations of the current router.
class TRouter : public QWidget {
    Q_OBJECT
public:
    explicit TRouter(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TRouter *Router;
