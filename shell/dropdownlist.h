#pragma once
#include <QComboBox>

// A read-only drop-down list that reports when its list closes, whether or not the
// entry changed (the stored-query lists act on close-up).
class DropDownList : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override
    {
        QComboBox::hidePopup();
        emit closedUp();
    }

signals:
    void closedUp();
};
