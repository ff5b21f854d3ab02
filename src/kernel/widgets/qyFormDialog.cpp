/*
 * Builds the common body of small form dialogs and a password field.
 */
#include "qyFormDialog.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void qyFormDialog(QDialog *dlg, QFormLayout *form, QPushButton **ok, QPushButton **cancel) {
  *ok = new QPushButton(QStringLiteral("确定 &O"), dlg);
  *cancel = new QPushButton(QStringLiteral("取消 &C"), dlg);
  // Neither button is default or auto-default, so Enter in a field presses neither.
  for (QPushButton *b : {*ok, *cancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(*ok);
  buttons->addWidget(*cancel);
  // The vertical layout is installed on dlg, which then owns the form and the button row.
  auto *lay = new QVBoxLayout(dlg);
  lay->addLayout(form);
  lay->addLayout(buttons);
  // Only cancel is wired here; the caller connects ok.
  QObject::connect(*cancel, &QPushButton::clicked, dlg, &QDialog::reject);
}

QLineEdit *qyPasswordEdit(QWidget *parent) {
  auto *e = new QLineEdit(parent);
  e->setEchoMode(QLineEdit::Password);
  e->setMinimumWidth(200);
  return e;
}
