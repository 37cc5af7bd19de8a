#include "shell/dropdownlist.h"

#include <QAbstractItemView>
#include <QScopedValueRollback>

DropDownList::DropDownList(QWidget *parent) : QComboBox(parent)
{
    // Qt closes the list first and then makes the chosen entry current, announcing
    // it with activated(); arrow keys and the wheel on the closed list announce
    // theirs too, but they are no choice from the list.
    connect(this, &QComboBox::activated, this, [this] {
        if (!choiceMayFollow_)
            return;
        choiceMayFollow_ = false;
        emit chosen();
    });
}

void DropDownList::hidePopup()
{
    const bool wasOpen = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (!wasOpen || hiding_)
        return;
    // A choice follows at once, from the same event; a list closed with Escape has
    // none, and the chance is gone by the next event.
    choiceMayFollow_ = true;
    QMetaObject::invokeMethod(
        this, [this] { choiceMayFollow_ = false; }, Qt::QueuedConnection);
}

void DropDownList::hideEvent(QHideEvent *event)
{
    const QScopedValueRollback<bool> hiding(hiding_, true);
    choiceMayFollow_ = false;
    QComboBox::hideEvent(event);
}
