#pragma once

class QDialog;
class QPushButton;
class QWidget;

// Lays out a dialog of one content widget: the content fills the window, and below it
// a strip holds a centred "OK" button (objectName OKButton, the default button) that
// accepts the dialog. Returns the button.
QPushButton *layOutWithOkStrip(QDialog *dialog, QWidget *content);
