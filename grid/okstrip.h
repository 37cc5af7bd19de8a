#pragma once

class QDialog;
class QPushButton;
class QRect;
class QWidget;

// Lays out a dialog of one content widget: the content fills the window, and below it
// a strip holds a centred "OK" button (objectName OKButton, the default button) that
// accepts the dialog. Returns the button.
QPushButton *layOutWithOkStrip(QDialog *dialog, QWidget *content);

// Moves the dialog so that its frame is centred on area.
void centreOn(QDialog *dialog, const QRect &area);
