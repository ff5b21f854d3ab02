#pragma once
// The body of the small form dialogs (passwords, access codes): the fields
// above a row with "确定 &O" and "取消 &C" at the right.

class QDialog;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// Lays `form` out in `dlg` above the button row and returns the two buttons.
// Neither is a default button: Enter in the fields is handled by the window.
// "取消 &C" rejects the dialog; "确定 &O" is for the window to connect.
void qyFormDialog(QDialog *dlg, QFormLayout *form, QPushButton **ok, QPushButton **cancel);

// A field that shows dots for what is typed.
QLineEdit *qyPasswordEdit(QWidget *parent);
