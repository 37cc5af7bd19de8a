#pragma once
#include <QComboBox>

// A read-only drop-down list that reports when the user has chosen an entry from its
// list, by mouse or keyboard, even the entry that was already shown (the stored-query
// lists run their entry then). Qt closes the list before it sets the chosen entry, and
// also whenever the widget is hidden or destroyed: only a close by the user that ends
// in a choice counts, and chosen() is emitted once the entry is the current one.
class DropDownList : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget *parent = nullptr);

    void hidePopup() override;

signals:
    void chosen();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    bool hiding_ = false; // the widget itself is being hidden
    bool choiceMayFollow_ = false;
};
